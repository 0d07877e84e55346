/*
 * Stands in for a radio that has no adapter. Each request is answered later with a failure
 * carrying kHciPageTimeout, queued through LaterTasks; a search is instead ended by a
 * virtual-clock timer after its full duration. The answers test their listener pointer only when
 * they run, so a listener attached after the call still hears them.
 */
#include "bluez/absent_radio.h"

#include "bluez/bluez_radio.h"
#include "driver/driver_messages.h"

namespace vornik::bluez {

AbsentRadio::AbsentRadio(driver::VirtualClock& clock) : clock_(clock) { local_.revision = kBluezRevision; }

// Reset here cancels the timer and the queued tasks, which capture this.
AbsentRadio::~AbsentRadio() { Reset(); }

void AbsentRadio::StartInquiry(driver::VirtualMs duration) {
  CancelInquiry();
  // inquiry_end_ is cleared before InquiryEnded, so a StartInquiry made from that callback keeps
  // its new timer.
  inquiry_end_ = clock_.After(duration, [this] {
    inquiry_end_.reset();
    if (discovery_ != nullptr) discovery_->InquiryEnded();
  });
}

void AbsentRadio::CancelInquiry() {
  if (inquiry_end_) clock_.timers().Cancel(*inquiry_end_);
  inquiry_end_.reset();
}

void AbsentRadio::RequestName(const driver::BD_ADDR& address) {
  later_.Post([this, address] {
    if (discovery_ != nullptr) discovery_->NameResolved(address, driver::kHciPageTimeout, "");
  });
}

void AbsentRadio::QueryServices(const driver::BD_ADDR& address) {
  later_.Post([this, address] {
    if (services_ != nullptr) services_->ServicesFound(address, driver::ServiceAnswer{driver::kHciPageTimeout, {}, {}});
  });
}

void AbsentRadio::Pair(const driver::BD_ADDR& address) {
  later_.Post([this, address] {
    if (pairing_ != nullptr) pairing_->PairingEnded(address, driver::kHciPageTimeout, driver::LinkKey{}, "");
  });
}

driver::ChannelId AbsentRadio::OpenChannel(const driver::ChannelRequest& /*request*/) {
  const driver::ChannelId id = next_channel_++;
  opening_.insert(id);
  later_.Post([this, id] {
    // Erase returns 0 once CloseChannel or Reset has dropped the id, so a closed channel reports
    // no failure.
    if (opening_.erase(id) == 0 || channels_ == nullptr) return;
    channels_->ChannelEnded(id, driver::ChannelEnd::kFailed, driver::kHciPageTimeout);
  });
  return id;
}

void AbsentRadio::Reset() {
  CancelInquiry();
  later_.CancelAll();
  opening_.clear();
}

}  // namespace vornik::bluez
