/*
 * Keeps the core's link-key store in step with the daemon's pairings. Paired and Forget follow the
 * daemon's reports, and a timer runs LookAgain every kPairingLookMs. Each look settles vanished
 * devices, files keys the store could not take before, and removes from the daemon each device
 * whose key the store no longer holds. mirrored_, names_ and vanished_ are the state these calls
 * share; names_ holds exactly the mirrored devices whose key is still to be filed.
 */
#include "bluez/pairing_mirror.h"

#include <iterator>
#include <optional>
#include <vector>

namespace vornik::bluez {

PairingMirror::PairingMirror(driver::VirtualClock& clock, AdapterClient& adapter, driver::LinkKeyStore& keys)
    : clock_(clock), adapter_(adapter), keys_(keys) {
  for (const BluezDevice& device : adapter_.Devices()) {
    if (device.paired) Paired(device);
  }
  // The first look comes one period after construction, and each look schedules the next one.
  next_look_ = clock_.After(kPairingLookMs, [this] { LookAgain(); });
}

PairingMirror::~PairingMirror() { clock_.timers().Cancel(next_look_); }

void PairingMirror::Paired(const BluezDevice& device) {
  vanished_.erase(device.address);
  mirrored_.insert(device.address);
  // The name is kept only until the key is filed; a device without a name is filed with an empty
  // one.
  names_[device.address] = device.name.value_or("");
  File(device.address);
}

void PairingMirror::File(const driver::BD_ADDR& address) {
  // A key the store cannot read now may be the core's own: it is neither overwritten nor taken
  // for deleted, but filed once the store answers again.
  switch (keys_.LinkKeyPresence(address)) {
    case driver::KeyPresence::kAbsent:
      keys_.StoreLinkKey(address, driver::LinkKey{}, names_[address]);
      break;
    case driver::KeyPresence::kPresent:
      break;
    case driver::KeyPresence::kUnknown:
      return;
  }
  names_.erase(address);
}

void PairingMirror::Forget(const driver::BD_ADDR& address) {
  // Only a mirrored device becomes vanished, flagged false so that the next look only marks it and
  // the one after may delete its key.
  if (mirrored_.erase(address) > 0) vanished_[address] = false;
  names_.erase(address);
}

bool PairingMirror::Unpair(const driver::BD_ADDR& address) {
  // No adapter facts means the adapter went away: the pairing is settled and its key kept.
  if (!adapter_.Facts()) return true;
  const std::optional<BluezDevice> device = adapter_.Device(address);
  if (device && device->paired) return true;
  switch (keys_.LinkKeyPresence(address)) {
    case driver::KeyPresence::kAbsent:
      return true;
    case driver::KeyPresence::kPresent:
      return keys_.DeleteLinkKey(address);
    case driver::KeyPresence::kUnknown:
      break;
  }
  return false;
}

void PairingMirror::LookAgain() {
  for (auto it = vanished_.begin(); it != vanished_.end();) {
    // Because of &&, Unpair runs only for entries already flagged. A device forgotten just before
    // look 1 is marked there, its key is judged at look 2, and it stays vanished while the store
    // cannot answer.
    const bool settled = it->second && Unpair(it->first);
    it->second = true;
    it = settled ? vanished_.erase(it) : std::next(it);
  }
  std::vector<driver::BD_ADDR> unfiled;
  // The addresses are copied first because File erases from names_.
  for (const auto& [address, name] : names_) unfiled.push_back(address);
  for (const driver::BD_ADDR& address : unfiled) File(address);
  std::vector<driver::BD_ADDR> deleted;
  for (const driver::BD_ADDR& address : mirrored_) {
    if (names_.contains(address)) continue;
    // Only a key known to be gone is a deletion; a registry that cannot be read unpairs nothing.
    if (keys_.LinkKeyPresence(address) == driver::KeyPresence::kAbsent) deleted.push_back(address);
  }
  for (const driver::BD_ADDR& address : deleted) {
    mirrored_.erase(address);
    adapter_.RemoveDevice(address);
  }
  next_look_ = clock_.After(kPairingLookMs, [this] { LookAgain(); });
}

}  // namespace vornik::bluez
