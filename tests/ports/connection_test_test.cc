/*
 * Tests the connection test dialog and the parts it is built from: the bytes of the connect and
 * disconnect messages written to the driver, the parsing of its replies, the error box chosen for
 * each failure code, and the flow of TFTestCon. The dialog tests run modally through PortsTest
 * scripts. A click on Test writes one connect request. A matching reply from the record's address
 * makes the dialog disconnect, show the success box and close, while a failure shows its box and
 * leaves the dialog open. The spooler is stopped while the dialog is open and running again after
 * it, and the driver is sent INFORM_OF_START and INFORM_OF_END requests around the attempts.
 */
#include <gtest/gtest.h>

#include "link/c99_protocol.h"
#include "platform/codepage.h"
#include "ports/connect_error.h"
#include "ports/connection_test_messages.h"
#include "ports/test_con.h"
#include "ports_fixture.h"

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An RFCOMM serial record whose address bytes equal kAddress, so replies built with kAddress count
// as coming from this device.
TvCOMInfo SerialRecord() {
  TvCOMInfo record;
  record.PSM = 3;
  record.SCN = 2;
  record.BD_ADDR = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
  record.PSRMode = 1;
  record.PSMode = 2;
  record.UUID = UuidFrom16(0x1101);
  record.PORTNAME = "COM5";
  return record;
}

// The same device as an HCRP printer; PSM_Control 0x1003 is the PSM that the L2CAP connect and the
// cancel disconnect use.
TvCOMInfo HcrpRecord() {
  TvCOMInfo record = SerialRecord();
  record.PSM = 0x1001;
  record.PSM_Control = 0x1003;
  record.UUID = UuidFrom16(0x1126);
  return record;
}

// A driver message: header, then the payload.
Bytes Message(std::uint16_t opcode, Bytes payload) {
  // The header is the opcode, then the payload length, each as two big-endian bytes; opcode 12
  // with a 17-byte payload gives 00 0C 00 11.
  Bytes message = {static_cast<std::uint8_t>(opcode >> 8), static_cast<std::uint8_t>(opcode),
                   static_cast<std::uint8_t>(payload.size() >> 8),
                   static_cast<std::uint8_t>(payload.size())};
  message.insert(message.end(), payload.begin(), payload.end());
  return message;
}

const Bytes kAddress = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
const Bytes kOtherAddress = {0x57, 0x34, 0x12, 0x3A, 0x0A, 0x00};

// Appends a 16-bit value big-endian, as replies carry a channel id or an error code after the
// address.
Bytes WithWord(Bytes bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  bytes.push_back(static_cast<std::uint8_t>(word));
  return bytes;
}

TEST(ConnectionTestMessagesTest, ConnectAndDisconnectBytes) {
  TvCOMInfo record = SerialRecord();
  // The role switch byte is 1 from the record's default AllowRoleSwitch; the last byte follows the
  // secure argument, since the record's Security is 0 here.
  EXPECT_EQ(RfcommConnectMessage(record, true),
            (Bytes{0x00, 0x0C, 0x00, 0x11,                    // opcode 12, 17 bytes
                   0x00, 0x03, 0x02,                          // PSM 3, SCN 2
                   0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00,        // address, HCI order
                   0x00, 0x00, 0x01, 0x02, 0x00, 0x00,        // packet type, modes, clock offset
                   0x01, 0x01}));                             // role switch, secure
  // The L2CAP request puts the given PSM where the RFCOMM one has PSM and SCN, so its payload is
  // one byte shorter, 16 bytes, and false for secure ends it with a 0.
  EXPECT_EQ(L2capConnectMessage(record, 0x1003, false),
            (Bytes{0x00, 0x01, 0x00, 0x10, 0x10, 0x03, 0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00, 0x00,
                   0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00}));
  // A disconnect carries only what names the link: the two-byte channel id for L2CAP, nothing for
  // RFCOMM.
  EXPECT_EQ(L2capDisconnectMessage(0x0041), (Bytes{0x00, 0x03, 0x00, 0x02, 0x00, 0x41}));
  EXPECT_EQ(RfcommDisconnectMessage(), (Bytes{0x00, 0x0D, 0x00, 0x00}));
}

TEST(ConnectionTestMessagesTest, RepliesTooShortForTheirOpcodeAreRefused) {
  // A single byte is shorter than the header. A failure reply needs the address plus a two-byte
  // code, so 7 payload bytes are one short, and an RFCOMM connected reply needs the whole six-byte
  // address.
  EXPECT_FALSE(ParseTestReply(Bytes{0x03}));
  EXPECT_FALSE(ParseTestReply(Message(C99OC_CONNECT_FAILED, {1, 2, 3, 4, 5, 6, 0})));
  EXPECT_FALSE(ParseTestReply(Message(C99OC_RFCOMM_CONNECTED, {1, 2, 3})));
  const auto reply = ParseTestReply(Message(C99OC_L2CAP_CONNECTED, WithWord(kAddress, 0x0041)));
  ASSERT_TRUE(reply);
  // value holds the word after the address, here the L2CAP channel id.
  EXPECT_EQ(reply->value, 0x0041);
  EXPECT_EQ(reply->address, (BD_ADDR{0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00}));
}

// Codes sharing one caption and text are grouped in one case; the UTF-8 strings are converted with
// Ansi before they are compared with the box.
struct ErrorCase {
  std::vector<std::uint16_t> codes;
  const char* caption;  // UTF-8
  const char* text;     // UTF-8
};

// Several codes map to each box, and every box is an information box with only OK. Codes not
// listed fall back to a generic caption with the code in hex padded to at least three digits, so 7
// shows as 0x007, 0 as 0x000 and 0x1234 as 0x1234.
TEST(ConnectErrorTest, EveryCodeHasItsCaptionAndText) {
  const ErrorCase cases[] = {
      {{4, 16, 34},
       "Gerät nicht gefunden",
       "Zu dem gewünschten Gerät konnte keine Verbindung aufgebaut\nwerden (Timeout im Link "
       "Manager).\nProbieren Sie es bitte erneut."},
      {{5, 24, 256, 257, 4099},
       "Verbindung abgelehnt",
       "Die Gegenstelle hat aus Sicherheitsgründen die Verbindung\nabgelehnt. Möglicherweise "
       "haben Sie eine falsche PIN eingegeben."},
      {{6},
       "Keine PIN",
       "Die Authentifizierung ist fehlgeschlagen.\nFür den Verbindungsaufbau benötigen Sie eine "
       "PIN.\nProbieren Sie es bitte erneut."},
      {{8, 259, 512, 769},
       "Gerät reagiert nicht",
       "Es ist zu einem Timeout im Bluetooth Protokoll gekommen.\nDie Gegenstelle reagiert nicht "
       "auf unseren Verbindungsaufbau-\nwunsch. Probieren Sie bitte erneut."},
      {{9},
       "Keine Resourcen frei",
       "Die max. Anzahl offener Baseband Verbindungen ist\nerreicht. Es kann keine neue "
       "Verbindung aufgebaut\nwerden (vielleicht: unsuccessfull Disconnection).\nProbieren Sie es "
       "bitte erneut."},
      {{33},
       "Role Switch nicht möglich",
       "Die Gegenseite lehnt den Rollentausch\nab. Möglicherweise unterstützt sie nicht\nden "
       "Tausch der Master/Slave Rolle."},
      {{305}, "Port in Benutzung", "Der Port wird gerade benutzt.\nBitte probieren Sie es später nochmal."},
      {{768, 4098},
       "Verbindung abgelehnt",
       "Die Gegenstelle hat unsere Verbindung zurückgewiesen.\nVielleicht war die PIN falsch. "
       "\nProbieren Sie es bitte erneut."},
      {{1024},
       "Interner Protokollfehler",
       "Die Verbindung zu dem gewünschten Gerät kann nicht aufgebaut\nwerden. Es ist ein "
       "interner Fehler (L2CAP Registrierung) auf-\ngetreten. Notfalls müssen Sie die "
       "Bluetooth-Karte entfernen undund wieder hineinstecken. Probieren Sie es bitte erneut."},
      {{7}, "unbekannter Fehler", "Unbekannter Fehler 0x007 aufgetreten."},
      {{0x1234}, "unbekannter Fehler", "Unbekannter Fehler 0x1234 aufgetreten."},
      {{0}, "unbekannter Fehler", "Unbekannter Fehler 0x000 aufgetreten."},
  };
  for (const ErrorCase& c : cases) {
    for (const std::uint16_t code : c.codes) {
      const MessageBoxSpec box = ConnectErrorBox(code);
      EXPECT_EQ(box.caption, Ansi(c.caption)) << code;
      EXPECT_EQ(box.text, Ansi(c.text)) << code;
      EXPECT_EQ(box.icon, MsgIcon::kInformation) << code;
      EXPECT_EQ(box.buttons, MsgButtons::kOk) << code;
    }
  }
}

// The dialog is reached through Page(), so the page is made on first use; Deliver hands a driver
// message straight to the dialog as if the driver had sent it.
class TestConTest : public PortsTest {
 protected:
  TFTestCon& Dialog() { return Page().TestCon(); }
  void Deliver(const Bytes& message) { Dialog().HandleTestMessage(message); }
};

TEST_F(TestConTest, DialogLayout) {
  TFTestCon& dialog = Dialog();
  EXPECT_EQ(dialog.Caption(), "Teste Verbindung");
  EXPECT_EQ(dialog.Bounds(), (Rect{0, 0, 316, 152}));
  EXPECT_EQ(dialog.BTest.Caption(), "Testen");
  EXPECT_EQ(dialog.BCancel.Caption(), "Abbrechen");
  EXPECT_TRUE(dialog.BCancel.IsCancel());
  // The timer is set to 1 ms and starts off; on success it closes the dialog on its next tick.
  EXPECT_EQ(dialog.GPTimer.Interval(), Milliseconds(1));
  EXPECT_FALSE(dialog.GPTimer.Enabled());
  EXPECT_EQ(dialog.Label1.Caption(),
            Ansi("Sie können jetzt die Verbindung testen. Sollte eine der beiden Seiten eine "
                 "Authentifizierung fordern, werden Sie gebeten, eine PIN einzugeben."));
}

TEST_F(TestConTest, RfcommSuccessDisconnectsShowsTheBoxAndClosesBetweenSpoolerStopAndStart) {
  TvCOMInfo record = SerialRecord();
  // Security 1 makes the request secure, matching the true passed to RfcommConnectMessage below.
  record.Security = 1;
  std::vector<ServiceState> spooler_while_open;
  PlayModal("FTestCon", [&](Form&) {
    // Taken inside the modal run, so it records the spooler's state while the dialog is open.
    spooler_while_open.push_back(Spooler());
    Dialog().BTest.Click();
    // Test stays disabled while the request is outstanding; the failure test shows it enabled
    // again afterwards.
    EXPECT_FALSE(Dialog().BTest.Enabled());
    EXPECT_EQ(TakeWrites(), std::vector<Bytes>{RfcommConnectMessage(record, true)});
    // The connected reply from the record's address makes the dialog disconnect at once.
    Deliver(Message(C99OC_RFCOMM_CONNECTED, kAddress));
    EXPECT_EQ(TakeWrites(), std::vector<Bytes>{RfcommDisconnectMessage()});
    loop_.AdvanceBy(Milliseconds(1));  // the timer closes the dialog
    // Closing by timer ends the modal run with Cancel as its result.
    EXPECT_EQ(Dialog().ModalResult(), static_cast<int>(MsgResult::kCancel));
    EXPECT_FALSE(Dialog().GPTimer.Enabled());
  });
  // RunConnectionTest returns only after the modal run, and the script above, have finished, so
  // the checks below see the state after the dialog has closed.
  Dialog().RunConnectionTest(record);

  EXPECT_EQ(spooler_while_open, std::vector<ServiceState>{ServiceState::kStopped});
  EXPECT_EQ(Spooler(), ServiceState::kRunning);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].caption, "Test erfolgreich");
  EXPECT_EQ(ui_.boxes[0].text, "Es wurde erfolgreich eine Verbindung aufgebaut.");
  EXPECT_EQ(ui_.boxes[0].icon, MsgIcon::kInformation);
  // INFORM_OF_START carries the device address, INFORM_OF_END none.
  EXPECT_EQ(driver_end_.received(),
            (std::vector<Received>{{INFORM_OF_START, kAddress, 0}, {INFORM_OF_END, {}, 0}}));
  Deliver(Message(C99OC_RFCOMM_CONNECTED, kAddress));  // closed: no test set up any more
  EXPECT_TRUE(TakeWrites().empty());
}

TEST_F(TestConTest, TheNokiaOptionKeepsTheRfcommLinkOpenThreeSeconds) {
  TvCOMInfo record = SerialRecord();
  record.MinConnectionDuration = 3000;
  Milliseconds disconnected_at{-1};
  // The box follows the disconnect, so the loop time stamped when it is shown marks when the link
  // closed.
  ui_.on_box = [&](const MessageBoxSpec&) { disconnected_at = loop_.Now(); };
  PlayModal("FTestCon", [&](Form&) {
    Dialog().BTest.Click();
    const Milliseconds connected_at = loop_.Now();
    Deliver(Message(C99OC_RFCOMM_CONNECTED, kAddress));
    // The box has already been shown when Deliver returns, 3000 ms of loop time after the
    // connected reply.
    EXPECT_EQ(disconnected_at - connected_at, Milliseconds(3000));
  });
  Dialog().RunConnectionTest(record);
  EXPECT_EQ(ui_.boxes.size(), 1u);
}

TEST_F(TestConTest, L2capSuccessClosesTheReportedChannel) {
  const TvCOMInfo record = HcrpRecord();
  PlayModal("FTestCon", [&](Form&) {
    Dialog().BTest.Click();
    EXPECT_EQ(TakeWrites(), std::vector<Bytes>{L2capConnectMessage(record, 0x1003, false)});
    // A connected reply from another address is ignored: no disconnect and no box.
    Deliver(Message(C99OC_L2CAP_CONNECTED, WithWord(kOtherAddress, 0x0040)));
    EXPECT_TRUE(TakeWrites().empty());  // another device's channel
    EXPECT_TRUE(ui_.boxes.empty());
    Deliver(Message(C99OC_L2CAP_CONNECTED, WithWord(kAddress, 0x0041)));
    // The channel id 0x0041 from the matching reply is what gets closed, not the PSM that was
    // connected.
    EXPECT_EQ(TakeWrites(), std::vector<Bytes>{L2capDisconnectMessage(0x0041)});
  });
  Dialog().RunConnectionTest(record);
  EXPECT_EQ(ui_.boxes.size(), 1u);
}

TEST_F(TestConTest, AFailureLeavesTheDialogOpenForAnotherTry) {
  const TvCOMInfo record = SerialRecord();
  PlayModal("FTestCon", [&](Form&) {
    Dialog().BTest.Click();
    // A failure from another device is ignored in the same way as a success from one.
    Deliver(Message(C99OC_CONNECT_FAILED, WithWord(kOtherAddress, 33)));
    EXPECT_TRUE(ui_.boxes.empty());
    // Code 33 selects the role switch box from ConnectErrorBox; the dialog stays open and Test is
    // enabled for another try.
    Deliver(Message(C99OC_CONNECT_FAILED, WithWord(kAddress, 33)));
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].caption, Ansi("Role Switch nicht möglich"));
    EXPECT_TRUE(Dialog().BTest.Enabled());
    EXPECT_TRUE(Dialog().Visible());
    Dialog().BTest.Click();
    EXPECT_EQ(TakeWrites().size(), 2u);  // the connect request twice
    // Cancel after a connect request writes the RFCOMM disconnect although no connect succeeded.
    Dialog().BCancel.Click();
    EXPECT_EQ(TakeWrites(), std::vector<Bytes>{RfcommDisconnectMessage()});
  });
  Dialog().RunConnectionTest(record);
  // Each of the two attempts is followed by an end, giving two start and end pairs.
  EXPECT_EQ(driver_end_.codes(), (std::vector<std::uint32_t>{INFORM_OF_START, INFORM_OF_END,
                                                             INFORM_OF_START, INFORM_OF_END}));
}

TEST_F(TestConTest, CancelWithoutATestStillDisconnectsTheHcrpControlChannel) {
  const TvCOMInfo record = HcrpRecord();
  PlayModal("FTestCon", [&](Form&) {
    // A closed notice arrives while no test is running.
    Deliver(Message(C99OC_L2CAP_CLOSED, {}));
    Dialog().BCancel.Click();
  });
  Dialog().RunConnectionTest(record);
  // Cancel on an HCRP record closes the control PSM 0x1003 although no channel was ever reported.
  EXPECT_EQ(TakeWrites(), std::vector<Bytes>{L2capDisconnectMessage(0x1003)});
  // Without a test no INFORM_OF_START is sent, yet two ends are recorded.
  EXPECT_EQ(driver_end_.codes(), (std::vector<std::uint32_t>{INFORM_OF_END, INFORM_OF_END}));
}

TEST_F(TestConTest, FailedDriverRequestsShowTheirBoxAndTheTestGoesOn) {
  // Every driver request now fails; each failure shows a box naming the request, and the connect
  // message is still written.
  driver_end_.Reply({kErrorGenFailure, {}});
  const TvCOMInfo record = SerialRecord();
  PlayModal("FTestCon", [&](Form&) { Dialog().BTest.Click(); });
  Dialog().RunConnectionTest(record);
  EXPECT_EQ(TakeWrites().size(), 1u);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, Ansi("Fehler bei DeviceIoControl (für INFORM_OF_START) setzen"));
  EXPECT_EQ(ui_.boxes[1].text, Ansi("Fehler bei DeviceIoControl (für INFORM_OF_END) setzen"));
}

}  // namespace
}  // namespace vornik
