#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/radio_forms.h"

namespace vornik::driver {

using LinkKey = std::array<std::uint8_t, 16>;

// What a store can tell of a device's link key. kUnknown: the store could not be read (locked,
// damaged), which says nothing about a pairing.
enum class KeyPresence { kPresent, kAbsent, kUnknown };

// Where the driver keeps the link keys of paired devices: the registry in the simulator, a fake
// in tests. A pairing the program deleted is gone from here, so the device is asked again.
class LinkKeyStore {
 public:
  virtual ~LinkKeyStore() = default;
  virtual KeyPresence LinkKeyPresence(const BD_ADDR& remote) = 0;
  // Only a key that could be read counts: a device is not let in on a store it cannot read.
  bool HasLinkKey(const BD_ADDR& remote) { return LinkKeyPresence(remote) == KeyPresence::kPresent; }
  // Stores the key and the remote device's name (UTF-8; an empty one is not written).
  virtual void StoreLinkKey(const BD_ADDR& remote, const LinkKey& key, std::string_view name) = 0;
  // Deletes the key, as the program deletes a pairing; the name stays. False when the store
  // refused; a key that is not there is no failure.
  virtual bool DeleteLinkKey(const BD_ADDR& remote) = 0;
};

}  // namespace vornik::driver
