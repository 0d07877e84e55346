/*
 * Drives the repeating device search. StartInquiry sends an inquiry, InquiryResult puts each
 * reported device into the environment, and InquiryComplete ages the list and starts a walk over
 * it. Each GetNextRemoteName step either runs a blocking service query through TlServiceDiscovery
 * or sends one name request. The reply's RemoteNameRequest then continues the walk until the end
 * of the list calls GetNextRemoteNameFinished, which arms the pause timer that calls StartInquiry
 * again. The handlers share these flags: inquiry_and_name_request_done_ marks the cycle idle,
 * active_sdp_ keeps the walk from moving while a query waits, and stack_active_ feeds Blocked.
 */
#include "discovery/search_cycle.h"

#include <algorithm>
#include <utility>

#include "platform/codepage.h"
#include "sdp/address.h"

namespace vornik {
namespace {

// Only bytes 0–11 of each entry are read: the address, three mode bytes and the three-byte class.
constexpr std::size_t kInquiryEntrySize = 14;
constexpr std::size_t kInquiryEntriesOffset = 3;
// Longest status text in bytes, applied by TlServiceDiscovery.
constexpr std::size_t kMaxStatusText = 299;

}  // namespace

TSearchCycle::TSearchCycle(SearchCycleServices services, TEnvironment& environment, TFSDP2& sdp,
                           DiscoveryDriver& driver)
    : services_(std::move(services)), environment_(environment), sdp_(sdp), driver_(driver) {
  // The destructor removes this handler again.
  services_.pause_timer.on_timer = [this] { StartInquiry(); };
}

// The timer belongs to the main window, so it must not call into the cycle after the cycle is
// gone.
TSearchCycle::~TSearchCycle() {
  services_.pause_timer.SetEnabled(false);
  services_.pause_timer.on_timer = nullptr;
}

// A missing callback counts as not capable.
bool TSearchCycle::RoleSwitchCapable() const {
  return services_.role_switch_capable && services_.role_switch_capable();
}

void TSearchCycle::ApplySettings(const SearchSettings& settings) {
  if (services_.set_inquiry_duration) services_.set_inquiry_duration(settings.duration);
  // The pause is given in seconds: 10 becomes 10000 ms.
  services_.pause_timer.SetInterval(Milliseconds(settings.pause * 1000));
  environment_.NonFoundLimit = settings.non_found_count;
  auto_search_ = settings.auto_search;
  auto_sdp_ = settings.auto_sdp;
  environment_.SetShowUnknownServices(!settings.hide_unknown_services);
}

void TSearchCycle::InitSearchState() {
  stack_active_ = false;
  // The cycle starts idle, so SetStackActivity may begin the first inquiry.
  inquiry_and_name_request_done_ = true;
  active_sdp_ = false;
  first_inquiry_pending_ = true;
  inquiry_result_count_ = 0;
  name_request_index_ = 0;
}

void TSearchCycle::ResetSearchState() {
  // This sends the search-finished message and, with automatic search, arms the pause timer.
  GetNextRemoteNameFinished();
  active_sdp_ = false;
  first_inquiry_pending_ = true;
}

void TSearchCycle::FreeSearchState() { services_.pause_timer.SetEnabled(false); }

void TSearchCycle::StartInquiry() {
  // Whatever started this inquiry, a pause still running would start another one in the middle
  // of its name loop.
  services_.pause_timer.SetEnabled(false);
  Status(Ansi("Suche nach Geräten ..."));
  // Marks the cycle running: SetStackActivity stops restarting it, and name replies keep the walk
  // going.
  inquiry_and_name_request_done_ = false;
  inquiry_result_count_ = 0;
  environment_.DisEnableSearchButons(2);
  driver_.SendInquiry();
}

void TSearchCycle::SearchNow() { StartInquiry(); }

void TSearchCycle::InquiryResult(std::span<const std::uint8_t> event) {
  if (event.size() < kInquiryEntriesOffset) return;
  // Only entries the event really holds count, whatever its count byte says.
  const std::size_t held = (event.size() - kInquiryEntriesOffset) / kInquiryEntrySize;
  const std::size_t count = std::min<std::size_t>(event[2], held);
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry =
        event.subspan(kInquiryEntriesOffset + i * kInquiryEntrySize, kInquiryEntrySize);
    // InquiryComplete uses this count to decide whether to age the list.
    ++inquiry_result_count_;
    TDeviceInfo found;
    std::copy_n(entry.begin(), 6, found.address.begin());
    found.page_scan_repetition_mode = entry[6];
    found.page_scan_period_mode = entry[7];
    found.page_scan_mode = entry[8];
    std::copy_n(entry.begin() + 9, 3, found.class_of_device.begin());
    environment_.AddOrUpdateDevice(found);
    Status(Ansi("Gerät gefunden: ") + AddressText(found.address));
  }
}

void TSearchCycle::InquiryComplete(std::uint8_t status) {
  // Only a successful inquiry that reported at least one device ages the list. An empty or failed
  // one leaves it as it was.
  if (status == 0 && inquiry_result_count_ > 0) environment_.AgeDevices();
  inquiry_result_count_ = 0;
  name_request_index_ = 0;
  // A service query is waiting further up the stack, so no second walk starts. The cycle is only
  // marked finished.
  if (active_sdp_) {
    GetNextRemoteNameFinished();
  } else {
    GetNextRemoteName();
  }
}

void TSearchCycle::GetNextRemoteName() {
  if (active_sdp_) return;
  const bool terminating = services_.loop.IsQuitting();
  // When blocked or quitting, the cycle is marked done without the search-finished message and
  // without arming the pause. A later SetStackActivity(false) picks the cycle up again.
  if (Blocked() || terminating) {
    inquiry_and_name_request_done_ = true;
    if (!terminating) Status("BT-Modul aktiv");
    return;
  }
  TDeviceInfo* device = nullptr;
  while (true) {
    // The post-increment lets the next call resume after this device. DeviceAt is asked again at
    // each step because a query runs messages that may change the list.
    device = environment_.DeviceAt(name_request_index_++);
    if (device == nullptr) {
      name_request_index_ = 0;
      GetNextRemoteNameFinished();
      return;
    }
    // The index has already moved past this device, so a query that finds nothing is not repeated
    // in the same walk.
    if (device->services.empty() && auto_sdp_) {
      TlServiceDiscovery(device, /*with_ui=*/false);
      // The wait ran the program's messages: the program may be ending.
      if (services_.loop.IsQuitting()) return;
      continue;
    }
    if (!device->name.empty()) continue;
    break;
  }
  Status("Frage nach Namen von " + AddressText(device->address));
  // Only one name request is in flight at a time. Its reply comes back through RemoteNameRequest,
  // which takes the next step.
  driver_.SendRemoteNameRequest(device->address, device->page_scan_repetition_mode,
                                device->page_scan_mode);
}

void TSearchCycle::RemoteNameRequest(const std::optional<RemoteNameReply>& reply) {
  // A missing or failed reply stores nothing but still continues the walk, so one silent device
  // does not stop the cycle.
  if (reply && reply->status == 0) {
    const std::string name = services_.converter.UTF8_to_Str(reply->name, 256);
    environment_.SetDeviceName(reply->address, name);
    // connections_ is never null, because SetConnections substitutes no_connections_.
    connections_->UpdateDeviceName(reply->address, name);
    if (services_.store_device_name && services_.local_address) {
      services_.store_device_name(services_.local_address(), reply->address, name);
    }
  }
  // A reply that arrives after the walk has ended does not start a new walk.
  if (!inquiry_and_name_request_done_) GetNextRemoteName();
}

void TSearchCycle::GetNextRemoteNameFinished() {
  inquiry_and_name_request_done_ = true;
  if (auto_search_) services_.pause_timer.SetEnabled(true);
  driver_.SendSearchFinished();
}

void TSearchCycle::SetStackActivity(bool active) {
  // While the cycle runs, only the flag changes. When it is idle, the status and buttons follow
  // the flag.
  stack_active_ = active;
  if (!inquiry_and_name_request_done_) return;
  Status(active ? "BT-Modul aktiv" : "Bereit");
  environment_.DisEnableSearchButons(active ? 1 : 0);
  if (active || !auto_search_) return;
  // The first idle report after start or reset begins a search at once. Later reports arm the
  // pause timer instead.
  if (first_inquiry_pending_) {
    first_inquiry_pending_ = false;
    StartInquiry();
  } else {
    services_.pause_timer.SetEnabled(true);
  }
}

void TSearchCycle::QueryServicesByUser(TDeviceInfo& device) {
  TlServiceDiscovery(&device, /*with_ui=*/true);
  // The walk is bypassed here, so the search-finished message is sent directly.
  driver_.SendSearchFinished();
}

void TSearchCycle::TlServiceDiscovery(const TDeviceInfo* device, bool with_ui) {
  if (device == nullptr || Blocked()) return;
  // A user query is refused while the cycle runs. The walk's own queries pass because they use
  // with_ui false.
  if (with_ui && !inquiry_and_name_request_done_) return;
  environment_.DisEnableSearchButons(4);
  const std::string address = AddressText(device->address);
  std::string status =
      "Erfrage Dienste: " + (device->name.empty() ? address : device->name + " (" + address + ")");
  // The cut counts bytes, since std::string::size does.
  status.resize(std::min(status.size(), kMaxStatusText));
  Status(std::move(status));
  active_sdp_ = true;
  sdp_.StartQuery(*device, with_ui);
  // From here on the device may leave the list: only the query's own state is looked at. Only
  // a message can end the query, the program or the module's busy state, so both waits sleep
  // until the next message comes instead of polling every few milliseconds.
  EventLoop& loop = services_.loop;
  // The query is given up 120000 ms from now.
  const Milliseconds give_up = loop.Now() + kQueryBound;
  while (sdp_.IsBusy() && !loop.IsQuitting()) {
    if (loop.Now() >= give_up) {
      sdp_.Abandon(0x10);
      break;
    }
    loop.ProcessMessagesWaiting(give_up);
  }
  const Milliseconds settled = loop.Now() + kStackSettleBound;
  while (stack_active_ && loop.Now() < settled) loop.ProcessMessagesWaiting(settled);
  Status("Bereit");
  // Cleared last, so GetNextRemoteName can only resume once both waits are over.
  active_sdp_ = false;
}

}  // namespace vornik
