/*
 * Runs the connection-test dialog for one installed port's record. The test button informs the
 * driver and sends an RFCOMM or L2CAP connect through the C99 writer; HandleTestMessage answers
 * the replies for the record's address by disconnecting and showing success or the error. The
 * record is held by pointer only from SetRecord until the window hides. After a success a timer
 * closes the dialog.
 */
#include "ports/test_con.h"

#include "link/c99_protocol.h"
#include "osspecific/driver_interface.h"
#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "ports/connect_error.h"
#include "ports/connection_test_messages.h"
#include "portrecord/tvcom_info.h"
#include "sdp/uuid.h"

namespace vornik {
namespace {

// Records with this PSM, RFCOMM's fixed L2CAP PSM, are tested with RFCOMM messages; all others
// with L2CAP ones.
constexpr std::uint16_t kRfcommPsm = 3;

}  // namespace

TFTestCon::TFTestCon(UiServices& ui, EventLoop& loop, OsSpecific& os, DriverInterface& driver,
                     C99Writer write_c99)
    : Form("FTestCon"),
      GPTimer(loop, Milliseconds(1)),
      ui_(ui),
      loop_(loop),
      os_(os),
      driver_(driver),
      write_c99_(std::move(write_c99)) {
  SetBorderStyle(BorderStyle::kDialog);
  SetBounds({0, 0, 316, 152});
  SetCaption("Teste Verbindung");
  // Taller than the form's design: the desktop's font needs four lines for the text.
  Label1.SetBounds({8, 8, 300, 70});
  Label1.SetAutoSize(false);
  Label1.SetWordWrap(true);
  Label1.SetAnchors({.left = true, .top = true, .right = true, .bottom = false});
  Label1.SetCaption(Ansi("Sie können jetzt die Verbindung testen. Sollte eine der beiden Seiten "
                         "eine Authentifizierung fordern, werden Sie gebeten, eine PIN "
                         "einzugeben."));
  BTest.SetBounds({48, 88, 89, 25});
  BTest.SetCaption("Testen");
  BTest.SetDefault(true);
  BCancel.SetBounds({150, 88, 89, 25});
  BCancel.SetCaption("Abbrechen");
  BCancel.SetCancel(true);
  BCancel.SetModalResult(static_cast<int>(MsgResult::kCancel));
  Add(Label1);
  Add(BTest);
  Add(BCancel);

  on_show = [this] { BTest.SetEnabled(true); };
  // Hiding ends the driver's test and drops the record, so later replies and cancel clicks are
  // ignored.
  on_hide = [this] {
    driver_.InformOfEnd();
    record_ = nullptr;
  };
  BTest.on_click = [this] { StartTest(); };
  BCancel.on_click = [this] { SendDisconnect(); };
  // The first tick turns the timer off so the dialog closes only once, after the success box has
  // returned.
  GPTimer.on_timer = [this] {
    GPTimer.SetEnabled(false);
    Close();
  };
}

void TFTestCon::RunConnectionTest(const TvCOMInfo& record) {
  // The spooler is stopped for the whole modal run and restarted after it; the record must outlive
  // this call, since only its address is kept.
  os_.StopSpooler();
  SetRecord(record);
  ui_.RunModal(*this);
  os_.StartSpooler();
}

void TFTestCon::SetRecord(const TvCOMInfo& record) {
  record_ = &record;
  secure_ = record.Security != 0;
}

void TFTestCon::StartTest() {
  // Disabled first so a second click cannot start another connect; without a record it stays off
  // until the dialog is shown again.
  BTest.SetEnabled(false);
  if (record_ == nullptr) return;
  driver_.InformOfStart(record_->BD_ADDR);
  SendConnect();
}

std::uint16_t TFTestCon::L2capPsm() const {
  // HCRP services are reached on their control channel's PSM, all others on PSM; callers check
  // record_ first.
  return IsHcrpService(record_->UUID) ? record_->PSM_Control : record_->PSM;
}

void TFTestCon::SendConnect() {
  if (record_->PSM == kRfcommPsm) {
    write_c99_(RfcommConnectMessage(*record_, secure_));
  } else {
    write_c99_(L2capConnectMessage(*record_, L2capPsm(), secure_));
  }
}

void TFTestCon::SendDisconnect() {
  if (record_ == nullptr) return;
  if (record_->PSM == kRfcommPsm) {
    write_c99_(RfcommDisconnectMessage());
  } else {
    write_c99_(L2capDisconnectMessage(L2capPsm()));
  }
}

void TFTestCon::HandleTestMessage(std::span<const std::uint8_t> message) {
  if (record_ == nullptr) return;
  const std::optional<TestReply> reply = ParseTestReply(message);
  if (!reply) return;
  // Failures and connects of another address are ignored, while a close of any address ends the
  // driver's test.
  const bool ours = reply->address == record_->BD_ADDR;
  switch (reply->opcode) {
    case C99OC_CONNECT_FAILED:
      if (!ours) return;
      ShowConnectError(reply->value);
      // After a failure the test can be started again.
      BTest.SetEnabled(true);
      driver_.InformOfEnd();
      return;
    case C99OC_L2CAP_CLOSED:
    case C99OC_RFCOMM_CLOSED:
      driver_.InformOfEnd();
      return;
    case C99OC_L2CAP_CONNECTED:
      if (!ours) return;
      // Disconnects the PSM the reply reports as connected, not the record's.
      write_c99_(L2capDisconnectMessage(reply->value));
      ShowSuccess();
      return;
    case C99OC_RFCOMM_CONNECTED:
      if (!ours) return;
      // The Nokia option: some phones drop a link that closes too soon after it opened.
      loop_.Sleep(Milliseconds(record_->MinConnectionDuration));
      write_c99_(RfcommDisconnectMessage());
      ShowSuccess();
      return;
    default:
      return;
  }
}

void TFTestCon::ShowSuccess() {
  ui_.MessageBox({.text = "Es wurde erfolgreich eine Verbindung aufgebaut.",
                  .caption = "Test erfolgreich",
                  .icon = MsgIcon::kInformation});
  // Closing is left to the timer, so the dialog closes from the event loop once the box has been
  // dismissed.
  GPTimer.SetEnabled(true);
}

void TFTestCon::ShowConnectError(std::uint16_t code) { ui_.MessageBox(ConnectErrorBox(code)); }

}  // namespace vornik
