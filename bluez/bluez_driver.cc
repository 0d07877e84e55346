#include "bluez/bluez_driver.h"

#include <utility>

#include "bluez/l2cap_socket.h"

namespace vornik::bluez {

BluezDriver::BluezDriver(std::unique_ptr<BluezBus> bus, std::unique_ptr<DbusAdapterClient> adapter,
                         driver::DriverSettings settings, driver::DriverOutput& output,
                         driver::PortRecordSource& records, driver::LinkKeyStore& keys)
    : bus_(std::move(bus)),
      adapter_(std::move(adapter)),
      context_(std::move(settings), output),
      sdp_(context_,
           [](const driver::BD_ADDR& address) { return ConnectL2cap(address, kSdpPsm); }),
      radio_(context_, *adapter_, sdp_),
      core_(context_, radio_, records, keys),
      agent_(bus_->connection(), radio_.agent_questions()) {
  radio_.MirrorPairingsInto(keys);
}

void BluezDriver::AddEntries(std::vector<pollfd>& entries) {
  if (!bus_lost_) {
    // sdbus-c++ may hold messages it has already read: handle them all before waiting.
    bus_->Process();
    entries.push_back({bus_->Descriptor(), bus_->Events(), 0});
  }
  const std::vector<pollfd> sockets = sdp_.PollEntries();
  entries.insert(entries.end(), sockets.begin(), sockets.end());
}

std::optional<int> BluezDriver::WaitLimitMs() const {
  if (bus_lost_) return std::nullopt;
  const int timeout = bus_->TimeoutMs();
  return timeout < 0 ? std::nullopt : std::optional<int>(timeout);
}

void BluezDriver::Ready(const pollfd& entry) {
  if (bus_lost_ || entry.fd != bus_->Descriptor()) {
    sdp_.Ready(entry);
    return;
  }
  if ((entry.revents & (POLLHUP | POLLERR)) != 0) {
    bus_lost_ = true;
    core_.RequestStop();
    return;
  }
  bus_->Process();
}

}  // namespace vornik::bluez
