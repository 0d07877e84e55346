#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/radio_forms.h"

namespace vornik::bluez {

// A remote device as the daemon knows it.
struct BluezDevice {
  driver::BD_ADDR address{};           // HCI byte order
  std::uint32_t device_class = 0;   // 0 when the daemon knows none
  std::optional<std::string> name;  // UTF-8; empty when the daemon has not learnt one
  bool paired = false;
};

// The adapter's own facts as the daemon tells them.
struct AdapterFacts {
  driver::BD_ADDR address{};
  std::string alias;  // the name other devices see
  std::uint32_t device_class = 0;
  bool discovering = false;  // anyone's discovery, not only ours
  bool discoverable = false;
  bool connectable = true;  // daemons before 5.54 know no Connectable: the adapter takes connections
  bool powered = true;      // switched off (Powered false) also while its radio switch blocks it
};

// How the daemon's pairing with a device ended.
enum class PairingOutcome {
  kPaired,    // paired now, or already before
  kRejected,  // authentication failed, was refused or cancelled
  kFailed,    // the device did not answer, is unknown, or the daemon is missing
};

// What the daemon reports about the adapter and its devices, on the thread that runs the bus.
class AdapterObserver {
 public:
  // A device appeared, or one the daemon knew was heard again (its signal strength changed).
  virtual void DeviceSeen(const BluezDevice& device) = 0;
  virtual void DeviceRemoved(const driver::BD_ADDR& address) = 0;
  virtual void DiscoveringChanged(bool discovering) = 0;
  // The daemon holds a pairing with `device`: new, or found with a device it reports.
  virtual void DevicePaired(const BluezDevice& device) = 0;
  // The adapter became usable or stopped being so: the daemon removed it (it was unplugged) or
  // added it back, or it was switched off or on. A daemon that leaves the bus and returns removes
  // nothing by that alone.
  virtual void AdapterChanged(bool present) = 0;

 protected:
  ~AdapterObserver() = default;
};

// One adapter of the Bluetooth daemon (org.bluez.Adapter1) with its devices (org.bluez.Device1).
// Calls that the daemon answers later take a callback, which runs on the bus's thread after the
// call has returned; nothing here blocks on the daemon.
class AdapterClient {
 public:
  virtual ~AdapterClient() = default;

  // The observer outlives the client.
  virtual void SetObserver(AdapterObserver& observer) = 0;
  // Empty while the daemon or the adapter is missing.
  virtual std::optional<AdapterFacts> Facts() const = 0;
  virtual std::optional<BluezDevice> Device(const driver::BD_ADDR& address) const = 0;
  // Every device the daemon knows on the adapter.
  virtual std::vector<BluezDevice> Devices() const = 0;

  // Limits discovery to BR/EDR and starts it; `done` learns whether it runs (at once, with false,
  // when there is no adapter).
  virtual void StartDiscovery(std::function<void(bool started)> done) = 0;
  virtual void StopDiscovery() = 0;
  // Pairs with the device (org.bluez.Device1.Pair); the link key stays with the daemon. `done`
  // runs later, or at once with kFailed when the device is unknown.
  virtual void Pair(const driver::BD_ADDR& address, std::function<void(PairingOutcome)> done) = 0;
  // The adapter's name for other devices (Adapter1.Alias).
  virtual void SetAlias(const std::string& alias) = 0;
  // Whether other devices find the adapter (Discoverable, without a time limit) and may connect
  // to it and pair (Connectable, Pairable); an adapter that is not connectable is not
  // discoverable either. Settings the daemon refuses stay as they are.
  virtual void SetAccess(bool discoverable, bool connectable) = 0;
  // The daemon forgets the device and its pairing (Adapter1.RemoveDevice); nothing for an unknown
  // one.
  virtual void RemoveDevice(const driver::BD_ADDR& address) = 0;
};

// "00:0A:3A:12:34:56", the daemon's form: most significant byte first, ":" between the bytes.
std::optional<driver::BD_ADDR> ParseBluezAddress(std::string_view text);
// The device of a daemon object path ("/org/bluez/hci0/dev_00_0A_3A_12_34_56").
std::optional<driver::BD_ADDR> DeviceAddressOfPath(std::string_view path);

}  // namespace vornik::bluez
