#pragma once

#include <map>
#include <set>
#include <string>

#include "bluez/adapter_client.h"
#include "driver/link_key_store.h"
#include "driver/virtual_clock.h"

namespace vornik::bluez {

// The daemon's pairings where the program looks for them: each device the daemon holds as paired
// gets the driver's pairing key (LinkKey of 16 zero bytes, since the key itself stays with the
// daemon, and DeviceName). A pairing whose LinkKey the program deleted is removed from the daemon
// (Adapter1.RemoveDevice) when the mirror next looks, once a second of the core's clock; a store
// it cannot read tells of no deletion.
// A paired device the daemon forgets while its adapter stays (another tool removed the pairing)
// loses its LinkKey once a whole look has passed without the daemon holding it as paired again:
// an unplugged adapter or a daemon that stops forgets its devices too, just before the adapter,
// and a daemon that restarts reports its pairings again. A store that refuses the deletion is
// asked again at the next look.
// Single-threaded, on the core's thread.
class PairingMirror {
 public:
  // Everything passed in outlives the mirror. The devices the daemon holds as paired now are
  // mirrored at once.
  PairingMirror(driver::VirtualClock& clock, AdapterClient& adapter, driver::LinkKeyStore& keys);
  ~PairingMirror();
  PairingMirror(const PairingMirror&) = delete;
  PairingMirror& operator=(const PairingMirror&) = delete;

  // The daemon holds a pairing with `device`.
  void Paired(const BluezDevice& device);
  // The daemon no longer knows `address`.
  void Forget(const driver::BD_ADDR& address);
  // The daemon's adapter went away: the devices it forgot with it keep their pairings.
  void AdapterGone() { vanished_.clear(); }

 private:
  void LookAgain();
  // Files the pairing key of a mirrored device unless the store cannot be read now.
  void File(const driver::BD_ADDR& address);
  // Whether the pairing of a device that vanished is settled: its key deleted, or kept because
  // the adapter went away or the daemon holds the device as paired again.
  bool Unpair(const driver::BD_ADDR& address);

  driver::VirtualClock& clock_;
  AdapterClient& adapter_;
  driver::LinkKeyStore& keys_;
  std::set<driver::BD_ADDR> mirrored_;
  std::map<driver::BD_ADDR, std::string> names_;  // mirrored devices whose key is not filed yet
  // Mirrored devices the daemon forgot; true once a look has passed since.
  std::map<driver::BD_ADDR, bool> vanished_;
  driver::VirtualTimers::Id next_look_ = 0;
};

// How often the mirror looks for pairings the program deleted.
inline constexpr driver::VirtualMs kPairingLookMs = 1000;

}  // namespace vornik::bluez
