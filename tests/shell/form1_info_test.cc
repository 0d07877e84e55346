/*
 * Drives the main window's info page and its general look through a fake adapter and a fake
 * desktop. InfoPageTest starts the window and waits for the seven start-up messages. It then feeds
 * HCI Command Complete events through Deliver and checks the fields the window fills, the driver
 * requests FakeAdapter records and the messages the window writes afterwards. MainWindowTest
 * builds windows with no started channel to check pages, help lines, grids, layout, the service
 * link and showing the window. Results are read only after the event loop has handled what was
 * sent, since the adapter's reader thread runs on its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osspecific/driver_interface.h"
#include "platform/codepage.h"
#include "shell/form1.h"
#include "shell/local_adapter.h"
#include "shell_fixture.h"
#include "platform/param_name.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using testing::Bytes;
using testing::DriverRequest;
using testing::FakeAdapter;
using testing::HciOpcodeOf;
using testing::OpcodeOf;
using testing::ShellFixture;

// Copies the text's bytes unchanged, so UTF-8 input reaches the wire as UTF-8.
Bytes Utf8Bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An HCI Command Complete event for `hci_opcode` with `status` and the return parameters.
Bytes CommandComplete(std::uint16_t hci_opcode, std::uint8_t status, const Bytes& parameters) {
  // Bytes are event code 0x0E, parameter length, a command count of 1, the opcode low byte first,
  // then status. The length counts those last four plus the return parameters, so a 6-byte address
  // gives 10.
  Bytes event = {0x0E, static_cast<std::uint8_t>(4 + parameters.size()), 0x01,
                 static_cast<std::uint8_t>(hci_opcode), static_cast<std::uint8_t>(hci_opcode >> 8),
                 status};
  event.insert(event.end(), parameters.begin(), parameters.end());
  return event;
}

// A started main window on a fake adapter, with the start-up's own messages already taken.
class InfoPageTest : public ::testing::Test, public ShellFixture {
 protected:
  // A failed ASSERT here ends SetUp, so the test body never runs against a window whose adapter or
  // start-up is missing.
  void SetUp() override {
    ASSERT_TRUE(adapter_.ok());
    form_ = MakeForm();
    RunStartUp();
    // Waiting for every start-up message keeps them out of MessagesAfterStartUp, which slices them
    // off by count.
    ASSERT_TRUE(adapter_.WaitForMessages(kStartUpMessages));
  }
  // Delivers one HCI event and waits until the window has handled it.
  void Deliver(const Bytes& event) {
    // The stack-state message is sent behind the event on the same port, so the next idle report
    // marks the event as handled. Payload 0 is the one that logs StackIdle.
    ASSERT_TRUE(adapter_.Send(C99OC_HCI_EVENT, event));
    ASSERT_TRUE(adapter_.Send(C99OC_STACK_STATE, {0}));
    const auto idle_reports = [&] { return std::ranges::count(log, std::string("StackIdle")); };
    // Counting from the current total lets Deliver be called again in one test while earlier
    // StackIdle entries are still in the log.
    const auto expected = idle_reports() + 1;
    // RunUntil turns the loop so the window can handle what its reader passes on. If it returns
    // false, the ASSERT fails the test.
    ASSERT_TRUE(loop.RunUntil([&] { return idle_reports() == expected; }));
  }
  std::vector<Bytes> MessagesAfterStartUp() {
    const auto all = adapter_.Messages();
    // Drops the first kStartUpMessages entries. SetUp has already waited for them, so the slice
    // never starts past the end.
    return {all.begin() + kStartUpMessages, all.end()};
  }
  // Keeps only SET_LOCAL_NAME, so the start-up's own START_SETUP and READ_FIRMWARE_VESION requests
  // are not counted.
  std::vector<DriverRequest> SetLocalNameRequests() {
    std::vector<DriverRequest> found;
    for (const auto& request : adapter_.Requests()) {
      if (request.code == SET_LOCAL_NAME) found.push_back(request);
    }
    return found;
  }
  void SetComputerName(std::string_view name) {
    // Writes the value the window falls back on when the adapter reports an empty name.
    RegKey key;
    ASSERT_EQ(key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, kComputerNameKey), kErrorSuccess);
    ASSERT_EQ(key.WriteString(kComputerNameValue, name), kErrorSuccess);
  }

  // Four HCI commands, then QUERY_UUID, STARTUP and SEARCH_FINISHED, as the lifecycle test lists
  // them.
  static constexpr std::size_t kStartUpMessages = 7;
  // Declared before form_, so the adapter is built before the window and destroyed after it.
  FakeAdapter adapter_{root.path()};
  std::unique_ptr<TForm1> form_;
};

TEST_F(InfoPageTest, AddressReplyShowsTheAddressMostSignificantByteFirst) {
  // The six address bytes arrive least significant first. So 56 34 12 3A 0A 00 shows as
  // 00-0A-3A-12-34-56, while LocalAddress keeps the wire order.
  Deliver(CommandComplete(0x1009, 0, {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00}));
  EXPECT_EQ(form_->EBD_ADDR.Text(), "00-0A-3A-12-34-56");
  EXPECT_EQ(form_->LocalAddress(), (BD_ADDR{0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00}));
  // Status 1 with other bytes must leave the earlier address on screen.
  Deliver(CommandComplete(0x1009, 1, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(form_->EBD_ADDR.Text(), "00-0A-3A-12-34-56") << "a failed command changes nothing";
}

TEST_F(InfoPageTest, LocalNameReplyShowsTheNameWithoutApplyingIt) {
  // Enabled beforehand so the check below shows that the reply turns it off.
  form_->BChangeLocalName.SetEnabled(true);
  // The name arrives as UTF-8 and is shown in the Ansi code page, so the two-byte sequence becomes
  // one character.
  Deliver(CommandComplete(0x0C14, 0, Utf8Bytes("Kolvo B\xC3\xBCro\0rest")));
  EXPECT_EQ(form_->ELocalName.Text(), Ansi("Kolvo Büro"));
  EXPECT_FALSE(form_->BChangeLocalName.Enabled());
  // A non-empty name is only shown: no driver request and no HCI message follow.
  EXPECT_TRUE(SetLocalNameRequests().empty());
  EXPECT_TRUE(MessagesAfterStartUp().empty());
}

// One registry state for the empty-name reply, and the name the window must then use.
struct ComputerNameCase {
  const char* stored;  // nullptr: no value in the registry
  const char* expected;
};

class EmptyLocalNameTest : public InfoPageTest,
                           public ::testing::WithParamInterface<ComputerNameCase> {};

// A reply holding only a NUL is an empty name. The window fills in the stored computer name, or
// Bluetooth-Card when none is stored, and applies it without waiting for the button.
TEST_P(EmptyLocalNameTest, EmptyNameTakesTheComputerNameAndAppliesItAtOnce) {
  if (GetParam().stored != nullptr) SetComputerName(GetParam().stored);
  Deliver(CommandComplete(0x0C14, 0, {0}));
  const std::string expected = GetParam().expected;
  EXPECT_EQ(form_->ELocalName.Text(), expected);
  EXPECT_FALSE(form_->BChangeLocalName.Enabled());
  // Both the driver request and the HCI message carry the name with a closing NUL.
  Bytes with_nul = Utf8Bytes(expected);
  with_nul.push_back(0);
  EXPECT_THAT(SetLocalNameRequests(), ElementsAre(DriverRequest{SET_LOCAL_NAME, with_nul}));
  // The adapter's reader thread collects the written message on its own, so wait for it before
  // slicing.
  ASSERT_TRUE(adapter_.WaitForMessages(kStartUpMessages + 1));
  const Bytes change = MessagesAfterStartUp().at(0);
  EXPECT_EQ(HciOpcodeOf(change), 0x0C13);
  // The name starts 8 bytes into the whole message.
  EXPECT_EQ(Bytes(change.begin() + 8, change.end()), with_nul);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyLocalNameTest,
                         ::testing::Values(ComputerNameCase{"WORKSTATION-7", "WORKSTATION-7"},
                                           ComputerNameCase{nullptr, "Bluetooth-Card"}),
                         [](const auto& info) {
                           // Test names must be plain identifiers, so each case gets a fixed word
                           // instead of its stored text.
                           return info.param.stored ? "ComputerNameStored" : "NoComputerName";
                         });

TEST_F(InfoPageTest, RevisionReplyDropsLineBreaks) {
  // CR and LF are removed rather than replaced, so the two lines run together as Kolvo EBMRev 3.1.
  Deliver(CommandComplete(0xFC0F, 0, Utf8Bytes("Kolvo EBM\r\nRev 3.1\n\0junk")));
  EXPECT_EQ(form_->EEBMRevision.Text(), "Kolvo EBMRev 3.1");
}

TEST_F(InfoPageTest, FeaturesReplyDecidesTheRoleSwitch) {
  // Only the first feature byte is set here. 0x20 sets its bit 5, which makes the window
  // role-switch capable and log EnableMasterRole.
  Deliver(CommandComplete(0x1003, 0, {0x20, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(form_->RoleSwitchCapable());
  EXPECT_TRUE(Logged("EnableMasterRole"));
  // Cleared so the next check sees only what the second reply logs.
  log.clear();
  // 0xDF sets every bit of that byte except bit 5, so the result turns on that bit alone.
  Deliver(CommandComplete(0x1003, 0, {0xDF, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(form_->RoleSwitchCapable());
  EXPECT_FALSE(Logged("EnableMasterRole"));
}

TEST_F(InfoPageTest, EditingTheNameEnablesApplyAndApplyingSendsItBothWays) {
  EXPECT_FALSE(form_->BChangeLocalName.Enabled());
  // A user edit enables the apply button. The text is given in the Ansi code page.
  ASSERT_TRUE(form_->ELocalName.SetTextByUser(Ansi("Gärtner")));
  EXPECT_TRUE(form_->BChangeLocalName.Enabled());
  form_->BChangeLocalName.Click();
  EXPECT_FALSE(form_->BChangeLocalName.Enabled());
  // The name in UTF-8 with its NUL: the one Ansi character becomes the two bytes C3 A4.
  const Bytes expected = {'G', 0xC3, 0xA4, 'r', 't', 'n', 'e', 'r', 0};
  EXPECT_THAT(SetLocalNameRequests(), ElementsAre(DriverRequest{SET_LOCAL_NAME, expected}));
  ASSERT_TRUE(adapter_.WaitForMessages(kStartUpMessages + 1));
  const Bytes change = MessagesAfterStartUp().at(0);
  // The change goes out as an HCI command message with HCI opcode 0x0C13.
  EXPECT_EQ(OpcodeOf(change), C99OC_HCI_COMMAND);
  EXPECT_EQ(HciOpcodeOf(change), 0x0C13);
  EXPECT_EQ(Bytes(change.begin() + 8, change.end()), expected);
}

TEST_F(InfoPageTest, NameTooLongForUtf8ShowsTheBoxAndSendsItMasked) {
  std::string name;
  // 245 characters alternating a with a non-ASCII byte, too long once converted to UTF-8.
  for (int i = 0; i < 245; ++i) name += (i % 2 == 0) ? 'a' : '\xE4';
  ASSERT_TRUE(form_->ELocalName.SetTextByUser(name));
  // Applied directly rather than through the button.
  form_->ApplyLocalName();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "WideCharToMultiByte");
  std::string masked;
  // The expected name has each non-ASCII character replaced by ? and the whole cut to 239
  // characters.
  for (int i = 0; i < 239; ++i) masked += (i % 2 == 0) ? 'a' : '?';
  Bytes expected = Utf8Bytes(masked);
  expected.push_back(0);
  EXPECT_THAT(SetLocalNameRequests(), ElementsAre(DriverRequest{SET_LOCAL_NAME, expected}));
}

TEST_F(InfoPageTest, FailedSetLocalNameStillSendsTheHciCommand) {
  // The driver fails SET_LOCAL_NAME; every other code still gets success.
  adapter_.Reply(SET_LOCAL_NAME, {kErrorGenFailure, {}});
  ASSERT_TRUE(form_->ELocalName.SetTextByUser("Pult"));
  form_->BChangeLocalName.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  // The box names the failed request, yet the HCI command still goes out and the button still ends
  // disabled.
  EXPECT_EQ(ui.boxes[0].text, Ansi("Fehler bei DeviceIoControl (für SET_LOCAL_NAME) setzen"));
  ASSERT_TRUE(adapter_.WaitForMessages(kStartUpMessages + 1));
  EXPECT_EQ(HciOpcodeOf(MessagesAfterStartUp().at(0)), 0x0C13);
  EXPECT_FALSE(form_->BChangeLocalName.Enabled());
}

// Windows here are made without RunStartUp unless a test calls it.
class MainWindowTest : public ::testing::Test, public ShellFixture {};

TEST_F(MainWindowTest, PagesInOrderWithCaptionsAndTabImages) {
  auto form = MakeForm(/*placeholders=*/true);
  std::vector<std::string> captions;
  std::vector<int> images;
  for (int i = 0; i < form->PageControl1.PageCount(); ++i) {
    captions.push_back(form->PageControl1.Page(i)->Caption());
    images.push_back(form->PageControl1.Page(i)->ImageIndex());
  }
  EXPECT_THAT(captions, ElementsAre("Bluetooth Umgebung", "Fremde Dienste", "Eigene Dienste",
                                    "Aktive Verbindungen", "Einstellungen", "Info"));
  // -1 leaves the first tab without an image.
  EXPECT_THAT(images, ElementsAre(-1, 5, 1, 6, 2, 4));
  EXPECT_EQ(form->Caption(), "Vornik");
  EXPECT_EQ(form->StatusBar1.SimpleText(), "Bereit");
  EXPECT_EQ(form->GetConstraints(), (Constraints{500, 400, 0, 0}));
  EXPECT_EQ(form->LVersion.Caption(), "Vornik v1.16.13 Build 0");
  EXPECT_EQ(desktop.icon, "ILAppImage#0");
  // The window starts hidden.
  EXPECT_FALSE(form->Visible());
}

struct HelpCase {
  int page;
  const char* text;  // UTF-8
};

class PageHelpTest : public MainWindowTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(PageHelpTest, ChosenPageSetsTheHelpLine) {
  auto form = MakeForm(/*placeholders=*/true);
  form->Show();
  // 5 minus the page is never the page itself, since 5 is odd: page 0 starts from 5 and page 4
  // from 1. So the second selection always changes the page and fires its handler.
  form->PageControl1.SelectPageByUser(5 - GetParam().page);  // away first, so the page changes
  form->PageControl1.SelectPageByUser(GetParam().page);
  EXPECT_EQ(form->LTabSheetHelp.Caption(), Ansi(GetParam().text));
}

// Page 3, the active connections, has no case here.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageHelpTest,
    ::testing::Values(
        HelpCase{0, "Hier suchen Sie nach Bluetoothgeräten in Funkreichweite, fragen deren Dienste "
                    "ab und können einen fremdem Dienst installieren."},
        HelpCase{1, "Sie sehen eine Aufstellung aller installierten fremden Dienste."},
        HelpCase{2, "Sie sehen eine Aufstellung aller installieten eigenen Dienste, zu denen fremde "
                    "Geräte aufbauen können, wenn der dazugehörige Dienst gestartet wurde."},
        HelpCase{4, "Hier können Sie Einstellungen Ihrer Karte und des Monitors verändern."},
        HelpCase{5, "Die Versionsnummern brauchen Sie für Rückfragen beim Support."}),
    [](const auto& info) { return "Page" + std::to_string(info.param.page); });

TEST_F(MainWindowTest, RemoteServicesPageRefreshesTheDeviceNames) {
  auto form = MakeForm();
  form->Show();
  // Leaving for Info first makes the return to the remote page a real change.
  form->PageControl1.SelectPageByUser(form->PageControl1.IndexOf(form->TSInfo));
  form->PageControl1.SelectPageByUser(form->PageControl1.IndexOf(form->TSRemote));
  EXPECT_EQ(log.back(), "RefreshDeviceNames");
}

TEST_F(MainWindowTest, ServiceGridsKeepTheSelectionInColumnZero) {
  auto form = MakeForm();
  form->SGOwnServices.SetRowCount(3);
  // Arguments are column then row: column 2 is refused and column 0 accepted.
  EXPECT_FALSE(form->SGOwnServices.SelectCellByUser(2, 2));
  EXPECT_TRUE(form->SGOwnServices.SelectCellByUser(0, 2));
  EXPECT_EQ(form->SGOwnServices.Col(), 0);
  EXPECT_EQ(form->SGOwnServices.Row(), 2);
}

TEST_F(MainWindowTest, ButtonsStayBelowTheirTableWhenThePageShrinks) {
  auto form = MakeForm();
  // A 300-high page puts the 41-high button panel at 259 and gives the grid the 259 above it.
  form->TSLocal.SetBoundsFromView({0, 0, 492, 300});
  EXPECT_EQ(form->SGOwnServices.Bounds(), (Rect{0, 0, 492, 259}));
  EXPECT_EQ(form->POwnButtons.Bounds(), (Rect{0, 259, 492, 41}));
}

TEST_F(MainWindowTest, HelpCheckBoxShowsAndHidesTheHelpLine) {
  auto form = MakeForm();
  // Help starts shown, so the first toggle hides the line and its bevel.
  form->CBTabSheetHelp.Toggle();
  EXPECT_FALSE(form->LTabSheetHelp.Visible());
  EXPECT_FALSE(form->Bevel1.Visible());
  form->CBTabSheetHelp.Toggle();
  EXPECT_TRUE(form->LTabSheetHelp.Visible());
}

TEST_F(MainWindowTest, WithoutServiceAddressTheLinkIsHidden) {
  auto form = MakeForm();
  RunStartUp();
  // With no ServiceURL value in the registry both labels are hidden, and a click opens nothing.
  EXPECT_FALSE(form->LabelServiceURL.Visible());
  EXPECT_FALSE(form->LOnlineService.Visible());
  form->LabelServiceURL.Click();
  EXPECT_TRUE(ui.urls.empty());
}

TEST_F(MainWindowTest, ServiceAddressIsShownAndOpenedByAClick) {
  RegKey key;
  // The window reads the address from this service key during start-up.
  ASSERT_EQ(key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE,
                       "\\System\\CurrentControlSet\\Services\\Vornik"),
            kErrorSuccess);
  ASSERT_EQ(key.WriteString("ServiceURL", "https://support.example/vornik"), kErrorSuccess);
  auto form = MakeForm();
  RunStartUp();
  EXPECT_TRUE(form->LabelServiceURL.Visible());
  EXPECT_EQ(form->LabelServiceURL.Caption(), "https://support.example/vornik");
  form->LabelServiceURL.Click();
  EXPECT_THAT(ui.urls, ElementsAre("https://support.example/vornik"));
}

TEST_F(MainWindowTest, ShowingTheWindowBringsItForwardAndStartsTheUpdates) {
  auto form = MakeForm();
  int fronts = 0;
  // Counts requests to bring the window forward; subscription keeps the observer for the length of
  // the test.
  auto subscription = form->ObserveFrontRequests([&] { ++fronts; });
  form->Show();
  EXPECT_EQ(fronts, 1);
  EXPECT_TRUE(Logged("StartUpdates"));
}

}  // namespace
}  // namespace vornik
