/*
 * Runs one SDP service query at a time and shows its progress in a dialog. StartQuery records the
 * device address, clears the services collected so far and sends the request. DispatchResponse
 * routes each service-found message to SDPClient, which turns it into a TService, and the
 * completion message to QueryComplete. On status 0, QueryComplete hands the collected list to the
 * environment, then sets the dialog's outcome text and returns to idle. busy_ gates everything,
 * and Abandon ends a query whose completion never comes. GPTimer closes the dialog once, shortly
 * after a query that ends with services found.
 */
#include "discovery/sdp_query_dialog.h"

#include <utility>

#include "discovery/date_time.h"
#include "discovery/environment.h"
#include "link/c99_protocol.h"
#include "platform/codepage.h"
#include "sdp/address.h"
#include "sdp/service_found.h"

namespace vornik {

// GPTimer gets a 1 ms interval but stays disabled until a query ends in a way that closes the
// dialog.
TFSDP2::TFSDP2(SdpQueryServices services, DiscoveryDriver& driver, TEnvironment* environment)
    : Form("FSDP2"),
      GPTimer(services.loop, Milliseconds(1)),
      services_(std::move(services)),
      driver_(driver),
      environment_(environment) {
  SetCaption(Ansi("Fremdes Gerät"));
  SetBorderStyle(BorderStyle::kDialog);
  SetBounds({0, 0, 269, 222});
  LStatus.SetBounds({8, 8, 225, 65});
  LStatus.SetAutoSize(false);
  LStatus.SetWordWrap(true);
  BClose.SetBounds({82, 144, 97, 25});
  BClose.SetCaption("Abbrechen");
  BClose.SetCancel(true);
  BClose.on_click = [this] { Close(); };
  Animate1.SetBounds({90, 88, 80, 50});
  Add(LStatus);
  Add(Animate1);
  Add(BClose);
  Add(StatusBar1);
  SetActiveControl(&BClose);
  on_show = [this] { BClose.SetFocus(); };
  // The timer disables itself before closing, so each enabling closes the dialog only once.
  GPTimer.on_timer = [this] {
    GPTimer.SetEnabled(false);
    Close();
  };
  // Puts the dialog into its idle state, which StartQuery requires.
  ResetQuery();
}

// Leaves address_, services_found_ and window_added_ as they are.
void TFSDP2::ResetQuery() {
  GPTimer.SetEnabled(false);
  Animate1.SetActive(false);
  busy_ = false;
  count_ = 0;
  with_ui_ = true;
}

bool TFSDP2::StartQuery(const TDeviceInfo& device, bool with_ui) {
  // Refusing here keeps the address and collected services of the running query intact.
  if (busy_) return false;
  address_ = device.address;
  services_found_.clear();
  with_ui_ = with_ui;
  count_ = 0;
  busy_ = true;
  LStatus.SetCaption("Baue Verbindung auf und frage nach Diensten ...");
  BClose.SetCaption("Abbrechen");
  const std::string address = AddressText(device.address);
  // For example, a device named "Phone" shows "Phone (address)", and a device without a name shows
  // only the address.
  StatusBar1.SetSimpleText(device.name.empty() ? address : device.name + " (" + address + ")");
  driver_.SendSdpRequest(device.address, device.name.empty());
  // With the main window hidden in the tray the query runs without its dialog, and a failure has
  // nobody to tell.
  if (with_ui_ && services_.main_window_visible && services_.main_window_visible()) {
    Animate1.SetActive(true);
    ShowModeless();
  } else {
    // With with_ui_ false, QueryComplete neither changes the labels nor beeps.
    with_ui_ = false;
  }
  return true;
}

void TFSDP2::ShowModeless() {
  // The desktop receives the window only once per dialog, however many queries show it.
  if (!window_added_ && services_.add_window) {
    services_.add_window(*this);
    window_added_ = true;
  }
  Show();
  BringToFront();
}

void TFSDP2::DispatchResponse(std::span<const std::uint8_t> message) {
  // Messages shorter than the header are dropped.
  if (!busy_ || message.size() < kC99HeaderSize) return;
  const C99Header header = ReadC99Header(message.data());
  const std::span<const std::uint8_t> payload = message.subspan(kC99HeaderSize);
  if (header.opcode == C99OC_SDP_SERVICE_FOUND) {
    if (!payload.empty()) SDPClient(payload);
  } else if (header.opcode == C99OC_SDP_COMPLETE) {
    // A completion naming another device belongs to no query of ours.
    const std::optional<SdpCompletion> completion = ParseSdpComplete(payload);
    if (completion && completion->address != address_) return;
    // A completion too short to carry its status still ends the query, as a failure.
    QueryComplete(completion ? completion->status : std::uint16_t{0xFFFF});
  }
}

// Records for another address, and records that fail to parse, are dropped without counting.
void TFSDP2::SDPClient(std::span<const std::uint8_t> payload) {
  const std::optional<BD_ADDR> address = ServiceFoundAddress(payload);
  if (!address || *address != address_) return;
  std::optional<SDPRecord> record = ParseServiceFound(payload, services_.converter);
  if (!record) return;
  // Read before the move empties the record.
  const bool known = record->type != kSdpTypeUnknown;
  auto service = std::make_unique<TService>(std::make_unique<SDPRecord>(std::move(*record)));
  service->SetKnownType(known);
  service->SetTimeStamp(ToDateTime(services_.clock.Now()));
  services_found_.push_back(std::move(service));
  // count_ equals the number of services appended since StartQuery.
  ++count_;
}

void TFSDP2::QueryComplete(std::uint16_t status) {
  // Only a status of 0 hands the services over. Any other status throws away what was collected.
  if (status == 0 && environment_ != nullptr) {
    environment_->SetDeviceServices(address_, std::move(services_found_));
  }
  services_found_.clear();
  // With the dialog shown, a nonzero count closes it through the timer even if the status is a
  // failure. A count of 0 leaves it open with an "OK" button and a beep.
  bool closes = true;
  if (with_ui_) {
    if (count_ > 0) {
      LStatus.SetCaption(Ansi("Das abgefragte Gerät bietet ") + std::to_string(count_) +
                         " Dienst(e) an.");
    } else {
      LStatus.SetCaption(SdpStatusText(status));
      BClose.SetCaption("OK");
      BClose.SetEnabled(true);
      services_.ui.Beep();
      closes = false;
    }
  }
  // ResetQuery disables GPTimer, so the timer has to be enabled after it.
  ResetQuery();
  if (closes) GPTimer.SetEnabled(true);
  // This runs for every completion, whether the dialog was shown or not.
  if (environment_ != nullptr) environment_->DisEnableSearchButons(5);
}

// Does nothing when no query is pending, so a call after the completion has arrived is harmless.
void TFSDP2::Abandon(std::uint16_t status) {
  if (busy_) QueryComplete(status);
}

}  // namespace vornik
