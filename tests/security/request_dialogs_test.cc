/*
 * Tests how the program answers the driver's PIN and authorization requests with dialogs. Ask
 * sends a request through the fake adapter, runs the loop until a new dialog joins the request
 * list and returns it. Each test then clicks a button and settles the loop, so the answered dialog
 * is freed and one reply can be checked byte by byte. Several dialogs can be open at once, each
 * answering for its own device. A RequestListener can hear of them and keep them hidden while it
 * answers alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/hex_bytes.h"
#include "platform/codepage.h"
#include "security/ask4_pin.h"
#include "security/authorization.h"
#include "security/request_dialogs.h"
#include "security_fixture.h"
#include "ui/accessibility.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using testing::Bytes;
using testing::Hex;
using testing::SecurityTest;

// Addresses are stored lowest byte first, while the trailing comments give the text shown, highest
// byte first.
const BD_ADDR kFirst = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // 00-0A-3A-12-34-56
const BD_ADDR kSecond = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};  // 06-05-04-03-02-01

class RequestDialogsTest : public SecurityTest {
 protected:
  // The driver asks over COM99, as it does; returns the dialog that opened.
  template <typename Dialog>
  Dialog* Ask(std::uint16_t opcode, const Bytes& payload) {
    // Counting before sending lets Ask pick out the dialog this request opened even while older
    // ones are still listed.
    const std::size_t before = security->Requests().Dialogs().size();
    EXPECT_TRUE(adapter.Send(opcode, payload));
    EXPECT_TRUE(loop.RunUntil([&] { return security->Requests().Dialogs().size() > before; }));
    // If the loop gave up there is no new dialog to return, and a dialog of the other type also
    // yields nullptr through dynamic_cast.
    if (security->Requests().Dialogs().size() <= before) return nullptr;
    return dynamic_cast<Dialog*>(security->Requests().Dialogs().back());
  }
  TFAsk4PIN* AskPin(const BD_ADDR& address) {
    return Ask<TFAsk4PIN>(C99OC_PIN_REQUEST, Bytes(address.begin(), address.end()));
  }
  TFAuthorization* AskAuthorization(const BD_ADDR& address, std::uint16_t id) {
    Bytes payload(address.begin(), address.end());
    // The id goes high byte first, so id 5 adds 00 05, which the authorization reply echoes.
    payload.push_back(static_cast<std::uint8_t>(id >> 8));
    payload.push_back(static_cast<std::uint8_t>(id));
    return Ask<TFAuthorization>(C99OC_AUTHORIZATION_REQUEST, payload);
  }
  // Frees what the dialogs handed over for freeing.
  void Settle() { loop.RunUntilIdle(); }
};

TEST_F(RequestDialogsTest, PinRequestOfAnUnknownDeviceShowsItsAddressBesideTheNote) {
  Start();
  TFAsk4PIN* dialog = AskPin(kFirst);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Caption(), "Bluetooth: PIN eingeben");
  EXPECT_TRUE(dialog->Visible());
  EXPECT_TRUE(dialog->StaysOnTop());
  EXPECT_FALSE(dialog->BlockedByModalRuns());
  EXPECT_EQ(dialog->Bounds().width, 320);
  EXPECT_EQ(dialog->EName.Text(), "00-0A-3A-12-34-56");
  EXPECT_TRUE(dialog->LNIL.Visible());
  // With no name, EName shares its row with the LNIL note and is 134 wide. A named device gets
  // 288, the full 320 minus 16 on each side.
  EXPECT_EQ(dialog->EName.Bounds().width, 160 - 16 - 10);
  EXPECT_EQ(dialog->EPIN.MaxLength(), 16u);
  EXPECT_EQ(dialog->EPIN.PasswordChar(), '*');
  EXPECT_EQ(AccessibleName(dialog->EName), Ansi("Adresse des Geräts"));
  EXPECT_EQ(dialog->ActiveControl(), &dialog->EPIN);
  // A visible dialog beeps once on opening, and the foreground history ends with it after the main
  // form.
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_THAT(desktop.windows, ElementsAre(dialog));
  EXPECT_THAT(desktop.foreground, ElementsAre(form.get(), dialog));
}

TEST_F(RequestDialogsTest, PinRequestOfANamedDeviceShowsTheNameAcrossTheDialog) {
  Start();
  // Giving kFirst a name makes the dialog show that name instead of the address.
  recording->named_device = kFirst;
  recording->device_name = Ansi("Björns Telefon");
  TFAsk4PIN* dialog = AskPin(kFirst);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->EName.Text(), Ansi("Björns Telefon"));
  EXPECT_FALSE(dialog->LNIL.Visible());
  EXPECT_EQ(dialog->EName.Bounds().width, 320 - 2 * 16);
  EXPECT_EQ(AccessibleName(dialog->EName), Ansi("Name des Geräts"));
}

struct PinCase {
  const char* name;
  const char* typed;  // UTF-8, typed as ANSI
  bool ok;            // OK, else Abbrechen
  const char* field;  // the reply's 17-byte PIN field
};

class PinReplyTest : public RequestDialogsTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinReplyTest, TheButtonSendsOneReplyWithThePinField) {
  Start();
  TFAsk4PIN* dialog = AskPin(kFirst);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->EPIN.SetTextByUser(Ansi(GetParam().typed)));
  (GetParam().ok ? dialog->BOK : dialog->BCancel).Click();
  Settle();

  // The expected reply is four fixed leading bytes, 1 for OK or 0 for cancel, the six address
  // bytes as sent, then the 17-byte PIN field.
  Bytes expected = Hex("00 06 00 18");
  expected.push_back(GetParam().ok ? 1 : 0);
  expected.insert(expected.end(), kFirst.begin(), kFirst.end());
  const Bytes field = Hex(GetParam().field);
  expected.insert(expected.end(), field.begin(), field.end());
  EXPECT_THAT(MessagesAfterStartUp(1), ElementsAre(expected));
  EXPECT_TRUE(security->Requests().Dialogs().empty()) << "an answered dialog is freed";
}

// The field holds the PIN bytes followed by zeros and ends with a zero in every case, so sixteen
// characters fill all but the last byte. The seventeenth character cannot be typed because EPIN
// takes at most 16. Cancelling sends an all-zero field even with a PIN typed. Umlauts go out as
// single code-page bytes, not as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PinReplyTest,
    ::testing::Values(
        PinCase{"OkWithPin", "1234", true, "31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        PinCase{"OkWithEmptyPin", "", true, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        PinCase{"CancelSendsNoPin", "1234", false,
                "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        PinCase{"SixteenCharactersFillTheField", "0123456789abcdef", true,
                "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 00"},
        PinCase{"SeventeenCharactersCannotBeTyped", "0123456789abcdefg", true,
                "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 00"},
        PinCase{"UmlautsAsTypedInTheProgramsCodePage", "äß1", true,
                "E4 DF 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestDialogsTest, TwoPinRequestsOpenTwoDialogsEachAnsweringForItsOwnDevice) {
  Start();
  TFAsk4PIN* first = AskPin(kFirst);
  TFAsk4PIN* second = AskPin(kSecond);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  EXPECT_TRUE(first->Visible());
  EXPECT_TRUE(second->Visible());

  ASSERT_TRUE(second->EPIN.SetTextByUser("22"));
  // The second dialog is answered first, so its reply, with kSecond's address and "22" as 32 32,
  // is the first message.
  second->BOK.Click();
  Settle();
  ASSERT_EQ(security->Requests().Dialogs().size(), 1u);
  ASSERT_TRUE(first->EPIN.SetTextByUser("11"));
  first->BOK.Click();
  Settle();

  const auto messages = MessagesAfterStartUp(2);
  ASSERT_EQ(messages.size(), 2u);
  // Bytes 5 to 12 are the six address bytes and the first two PIN bytes, coming after the four
  // leading bytes and the OK byte.
  EXPECT_EQ(Bytes(messages[0].begin() + 5, messages[0].begin() + 13),
            Hex("01 02 03 04 05 06 32 32"));
  EXPECT_EQ(Bytes(messages[1].begin() + 5, messages[1].begin() + 13),
            Hex("56 34 12 3A 0A 00 31 31"));
  EXPECT_TRUE(security->Requests().Dialogs().empty());
}

TEST_F(RequestDialogsTest, ADialogClosedByItsTitleBarStaysUnansweredWhileAnotherIsAnswered) {
  Start();
  TFAsk4PIN* left_open = AskPin(kFirst);
  ASSERT_NE(left_open, nullptr);
  // Closing through the title bar hides the dialog but sends nothing and keeps it in the list,
  // unanswered.
  left_open->Close();
  Settle();
  EXPECT_FALSE(left_open->Visible());

  TFAuthorization* next = AskAuthorization(kSecond, 7);
  ASSERT_NE(next, nullptr);
  next->BYes.Click();
  Settle();

  const auto messages = MessagesAfterStartUp(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(testing::OpcodeOf(messages[0]), C99OC_AUTHORIZATION_REPLY);
  // Answering the other request frees only that dialog; the closed one remains.
  EXPECT_THAT(security->Requests().Dialogs(), ElementsAre(left_open));
  EXPECT_FALSE(left_open->Answered());
}

TEST_F(RequestDialogsTest, AuthorizationRequestNamesTheDeviceOrItsAddress) {
  Start();
  recording->named_device = kFirst;
  recording->device_name = "Drucker";
  TFAuthorization* named = AskAuthorization(kFirst, 1);
  TFAuthorization* unnamed = AskAuthorization(kSecond, 2);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(named->Caption(), "Bluetooth: Verbindung annehmen");
  EXPECT_TRUE(named->StaysOnTop());
  EXPECT_FALSE(named->BlockedByModalRuns());
  EXPECT_EQ(named->EName.Text(), "Drucker");
  // Without a known name, the address is shown with a note, as in the settings dialog.
  EXPECT_EQ(unnamed->EName.Text(), "06-05-04-03-02-01 (Name nicht vorhanden)");
  EXPECT_FALSE(named->CBAllways.Visible());
  // One beep for each visible dialog.
  EXPECT_EQ(ui.beeps, 2);
}

struct AuthorizationCase {
  const char* name;
  bool yes;
  const char* reply;  // the whole message
};

class AuthorizationReplyTest : public RequestDialogsTest,
                               public ::testing::WithParamInterface<AuthorizationCase> {};

TEST_P(AuthorizationReplyTest, TheButtonSendsOneReplyEchoingTheId) {
  Start();
  TFAuthorization* dialog = AskAuthorization(kFirst, 5);
  ASSERT_NE(dialog, nullptr);
  (GetParam().yes ? dialog->BYes : dialog->BNo).Click();
  Settle();
  EXPECT_THAT(MessagesAfterStartUp(1), ElementsAre(Hex(GetParam().reply)));
  EXPECT_TRUE(security->Requests().Dialogs().empty());
}

// Only the decision bytes differ: 01 00 for Yes, 00 00 for No. They follow kFirst's address as
// sent and precede the id 5 as 00 05.
INSTANTIATE_TEST_SUITE_P(
    Buttons, AuthorizationReplyTest,
    ::testing::Values(
        AuthorizationCase{"YesAccepts", true, "00 07 00 0A 56 34 12 3A 0A 00 01 00 00 05"},
        AuthorizationCase{"NoRefuses", false, "00 07 00 0A 56 34 12 3A 0A 00 00 00 00 05"}),
    [](const auto& info) { return std::string(info.param.name); });

// A front end beside the window that hears of every request and, while it answers alone, keeps
// the dialogs hidden.
class RecordingListener final : public RequestListener {
 public:
  // Set before the request arrives; while true, dialogs open hidden and silent.
  bool answers = false;
  std::vector<const Form*> opened;
  std::vector<const Form*> closed;

  bool AnswersRequests() const override { return answers; }
  // Both opened callbacks record the dialog as a Form, so tests can compare it with the pointer
  // returned by Ask.
  void PinRequestOpened(TFAsk4PIN& dialog) override { opened.push_back(&dialog); }
  void AuthorizationRequestOpened(TFAuthorization& dialog) override { opened.push_back(&dialog); }
  void RequestClosed(const Form& dialog) override { closed.push_back(&dialog); }
};

struct ListenerCase {
  const char* name;
  bool answers;  // the listener answers alone
  bool pin;      // a PIN request, else an authorization request
};

class RequestListenerTest : public RequestDialogsTest,
                            public ::testing::WithParamInterface<ListenerCase> {};

TEST_P(RequestListenerTest, HearsOfTheRequestAndItsEndAndHidesTheDialogWhileItAnswersAlone) {
  Start();
  RecordingListener listener;
  listener.answers = GetParam().answers;
  security->Requests().SetListener(&listener);
  // Both dialog types are cast to the common Form pointer the listener records.
  Form* dialog = GetParam().pin ? static_cast<Form*>(AskPin(kFirst))
                                : static_cast<Form*>(AskAuthorization(kFirst, 9));
  ASSERT_NE(dialog, nullptr);
  EXPECT_THAT(listener.opened, ElementsAre(dialog));
  EXPECT_EQ(dialog->Visible(), !GetParam().answers);
  EXPECT_EQ(ui.beeps, GetParam().answers ? 0 : 1) << "a hidden dialog makes no sound";

  // The listener answers through the dialog's own button, hidden or not.
  if (auto* pin = dynamic_cast<TFAsk4PIN*>(dialog)) {
    pin->EPIN.SetText("77");
    pin->BOK.Click();
  } else {
    dynamic_cast<TFAuthorization*>(dialog)->BYes.Click();
  }
  // RequestClosed is heard during the click itself, before Settle frees the dialog.
  EXPECT_THAT(listener.closed, ElementsAre(dialog));
  Settle();
  // Reset before the local listener is destroyed at the end of the test, so the request list keeps
  // no pointer to it.
  security->Requests().SetListener(nullptr);

  const auto messages = MessagesAfterStartUp(1);
  ASSERT_EQ(messages.size(), 1u);
  // A hidden dialog answered through its button sends the same single reply as a visible one.
  EXPECT_EQ(testing::OpcodeOf(messages[0]),
            GetParam().pin ? C99OC_PIN_REPLY : C99OC_AUTHORIZATION_REPLY);
  EXPECT_TRUE(security->Requests().Dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, RequestListenerTest,
    ::testing::Values(ListenerCase{"PinAnsweredAlone", true, true},
                      ListenerCase{"PinBesideTheDialog", false, true},
                      ListenerCase{"AuthorizationAnsweredAlone", true, false},
                      ListenerCase{"AuthorizationBesideTheDialog", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik
