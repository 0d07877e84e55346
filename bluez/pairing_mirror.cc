#include "bluez/pairing_mirror.h"

#include <vector>

namespace vornik::bluez {

PairingMirror::PairingMirror(driver::VirtualClock& clock, AdapterClient& adapter, driver::LinkKeyStore& keys)
    : clock_(clock), adapter_(adapter), keys_(keys) {
  for (const BluezDevice& device : adapter_.Devices()) {
    if (device.paired) Paired(device);
  }
  next_look_ = clock_.After(kPairingLookMs, [this] { LookAgain(); });
}

PairingMirror::~PairingMirror() { clock_.timers().Cancel(next_look_); }

void PairingMirror::Paired(const BluezDevice& device) {
  if (!keys_.HasLinkKey(device.address)) {
    keys_.StoreLinkKey(device.address, driver::LinkKey{}, device.name.value_or(""));
  }
  mirrored_.insert(device.address);
}

void PairingMirror::LookAgain() {
  std::vector<driver::BD_ADDR> deleted;
  for (const driver::BD_ADDR& address : mirrored_) {
    if (!keys_.HasLinkKey(address)) deleted.push_back(address);
  }
  for (const driver::BD_ADDR& address : deleted) {
    mirrored_.erase(address);
    adapter_.RemoveDevice(address);
  }
  next_look_ = clock_.After(kPairingLookMs, [this] { LookAgain(); });
}

}  // namespace vornik::bluez
