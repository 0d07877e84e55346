#include "bluez/bluez_driver.h"

#include <cstdint>
#include <utility>

#include "bluez/adapter_absence.h"
#include "bluez/l2cap_socket.h"
#include "bluez/radio_switch.h"
#include "driver/driver_settings.h"

namespace vornik::bluez {
namespace {

// The adapter's own facts as the core starts with them, so that the program shows the adapter as
// it is.
driver::DriverSettings SettingsOf(const AdapterFacts& facts) {
  driver::DriverSettings settings;
  settings.name = facts.alias;
  if (!facts.discoverable) settings.security_mode |= driver::kModeNotDiscoverable;
  if (!facts.connectable) settings.security_mode |= driver::kModeNotConnectable;
  settings.class_of_device = {static_cast<std::uint8_t>(facts.device_class),
                              static_cast<std::uint8_t>(facts.device_class >> 8),
                              static_cast<std::uint8_t>(facts.device_class >> 16)};
  return settings;
}

}  // namespace

std::optional<DaemonLink> ReachDaemon(const std::string& adapter_name, std::string* error) {
  std::string bus_error;
  std::unique_ptr<BluezBus> bus = BluezBus::ConnectToSystemBus(&bus_error);
  if (!bus) {
    *error = AbsenceLogText(Absence::kNoBus, adapter_name) + ": " + bus_error;
    return std::nullopt;
  }
  auto adapter = std::make_unique<DbusAdapterClient>(bus->connection(), adapter_name);
  if (const std::optional<Absence> absence = AbsenceOf(adapter.get(), kRfkillFolder)) {
    *error = AbsenceLogText(*absence, adapter_name);
    return std::nullopt;
  }
  const AdapterFacts facts = *adapter->Facts();
  return DaemonLink{std::move(bus), std::move(adapter), facts};
}

BluezDriver::BluezDriver(DaemonLink link, driver::DriverOutput& output, driver::PortRecordSource& records,
                         driver::LinkKeyStore& keys, ProgramReturn& program_return)
    : bus_(std::move(link.bus)),
      adapter_(std::move(link.adapter)),
      context_(SettingsOf(link.facts), output),
      profiles_(bus_->connection(), *adapter_),
      sdp_(context_, [](const driver::BD_ADDR& address) { return ConnectL2cap(address, kSdpPsm); }),
      radio_(context_, *adapter_, sdp_, profiles_),
      core_(context_, radio_, records, keys),
      agent_(bus_->connection(), radio_.agent_questions(),
             [this](const std::string& path) { return adapter_->DeviceAt(path).has_value(); }),
      program_return_(program_return),
      pull_(core_, output, context_, program_return) {
  radio_.MirrorPairingsInto(keys);
  radio_.Attach(static_cast<CardListener&>(*this));
}

void BluezDriver::AddEntries(std::vector<pollfd>& entries) {
  bus_fd_ = -1;
  bus_wait_limit_.reset();
  if (!bus_lost_) {
    if (const std::optional<BluezBus::Wait> wait = bus_->NextWait()) {
      entries.push_back(wait->entry);
      bus_fd_ = wait->entry.fd;
      bus_wait_limit_ = wait->limit_ms;
    } else {
      // The connection broke while its messages were handled; the loop comes round at once to
      // stop.
      LoseBus();
      bus_wait_limit_ = 0;
    }
  }
  sdp_.AddEntries(entries);
  radio_.channel_sockets().AddEntries(entries);
  pull_.Turn();
}

std::optional<int> BluezDriver::WaitLimitMs() const { return bus_wait_limit_; }

void BluezDriver::Ready(const pollfd& entry) {
  if (entry.fd != bus_fd_) {
    // Each source ignores the descriptors that are not its own.
    sdp_.Ready(entry);
    radio_.channel_sockets().Ready(entry);
  } else if ((entry.revents & (POLLHUP | POLLERR)) != 0) {
    LoseBus();
  } else {
    bus_->Process();
  }
}

void BluezDriver::CardRemoved() {
  // The radio lets go of everything at once, so that the devices the daemon forgets with the
  // adapter end nothing that the program would be told of while it closes COM99.
  radio_.Reset();
  pull_.Begin([this] { core_.RemoveCard(); });
}

void BluezDriver::CardInserted() {
  pull_.Finish();
  if (core_.InsertCard()) program_return_.CardInserted();
}

void BluezDriver::LoseBus() {
  bus_lost_ = true;
  core_.RequestStop();
}

}  // namespace vornik::bluez
