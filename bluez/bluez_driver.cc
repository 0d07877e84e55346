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
  bus_fd_ = -1;
  bus_wait_limit_.reset();
  if (!bus_lost_) {
    // sdbus-c++ may hold messages it has already read: handle them all before waiting.
    bus_->Process();
    try {
      const pollfd bus{bus_->Descriptor(), bus_->Events(), 0};
      const int timeout = bus_->TimeoutMs();
      entries.push_back(bus);
      bus_fd_ = bus.fd;
      if (timeout >= 0) bus_wait_limit_ = timeout;
    } catch (const sdbus::Error&) {
      // The connection broke while its messages were handled; the loop comes round at once to
      // stop.
      LoseBus();
      bus_wait_limit_ = 0;
    }
  }
  const std::vector<pollfd> sockets = sdp_.PollEntries();
  entries.insert(entries.end(), sockets.begin(), sockets.end());
}

std::optional<int> BluezDriver::WaitLimitMs() const { return bus_wait_limit_; }

void BluezDriver::Ready(const pollfd& entry) {
  if (entry.fd != bus_fd_) {
    sdp_.Ready(entry);
  } else if ((entry.revents & (POLLHUP | POLLERR)) != 0) {
    LoseBus();
  } else {
    bus_->Process();
  }
}

void BluezDriver::LoseBus() {
  bus_lost_ = true;
  core_.RequestStop();
}

}  // namespace vornik::bluez
