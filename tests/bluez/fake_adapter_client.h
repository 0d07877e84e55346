#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bluez/adapter_client.h"

namespace vornik::bluez {

// The daemon's adapter as the test plays it: the test adds devices and says when the daemon hears
// one; discovery starts and stops as asked.
class FakeAdapterClient final : public AdapterClient {
 public:
  void SetObserver(AdapterObserver& observer) override { observer_ = &observer; }
  std::optional<AdapterFacts> Facts() const override { return facts; }
  std::optional<BluezDevice> Device(const driver::BD_ADDR& address) const override {
    const auto found = devices.find(address);
    if (found == devices.end()) return std::nullopt;
    return found->second;
  }
  std::vector<BluezDevice> Devices() const override {
    std::vector<BluezDevice> all;
    for (const auto& [address, device] : devices) all.push_back(device);
    return all;
  }
  void RemoveDevice(const driver::BD_ADDR& address) override {
    removed.push_back(address);
    devices.erase(address);
  }
  void SetAlias(const std::string& alias) override { aliases.push_back(alias); }
  void SetAccess(bool discoverable, bool connectable) override { access.emplace_back(discoverable, connectable); }
  void StartDiscovery(std::function<void(bool started)> done) override {
    ++starts;
    discovering = true;
    done(true);
  }
  void StopDiscovery() override { discovering = false; }
  // Ends at once with `pairing_outcome`, which the test sets.
  void Pair(const driver::BD_ADDR& address, std::function<void(PairingOutcome)> done) override {
    paired_with.push_back(address);
    done(pairing_outcome);
  }

  // The daemon reports `device` paired.
  void ReportPaired(BluezDevice device) {
    device.paired = true;
    devices[device.address] = device;
    if (observer_ != nullptr) observer_->DevicePaired(device);
  }

  // The daemon hears `device` (new or known).
  void Hear(const BluezDevice& device) {
    devices[device.address] = device;
    if (observer_ != nullptr) observer_->DeviceSeen(device);
  }

  // The daemon forgets `device` (it went out of range).
  void Forget(const driver::BD_ADDR& address) {
    devices.erase(address);
    if (observer_ != nullptr) observer_->DeviceRemoved(address);
  }

  // The adapter is unplugged: the daemon forgets its devices, then the adapter itself.
  void Unplug() {
    std::vector<driver::BD_ADDR> gone;
    for (const auto& [address, device] : devices) gone.push_back(address);
    devices.clear();
    if (observer_ != nullptr) {
      for (const driver::BD_ADDR& address : gone) observer_->DeviceRemoved(address);
    }
    facts.reset();
    if (observer_ != nullptr) observer_->AdapterChanged(false);
  }

  std::optional<AdapterFacts> facts = AdapterFacts{};
  std::map<driver::BD_ADDR, BluezDevice> devices;
  bool discovering = false;
  int starts = 0;
  PairingOutcome pairing_outcome = PairingOutcome::kPaired;
  std::vector<driver::BD_ADDR> paired_with;
  std::vector<driver::BD_ADDR> removed;
  std::vector<std::string> aliases;
  std::vector<std::pair<bool, bool>> access;  // discoverable, connectable

 private:
  AdapterObserver* observer_ = nullptr;
};

}  // namespace vornik::bluez
