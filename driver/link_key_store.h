#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/radio_forms.h"

namespace vornik::driver {

using LinkKey = std::array<std::uint8_t, 16>;

// Where the driver keeps the link keys of paired devices: the registry in the simulator, a fake
// in tests. A pairing the program deleted is gone from here, so the device is asked again.
class LinkKeyStore {
 public:
  virtual ~LinkKeyStore() = default;
  virtual bool HasLinkKey(const BD_ADDR& remote) = 0;
  // Stores the key and the remote device's name (UTF-8; an empty one is not written).
  virtual void StoreLinkKey(const BD_ADDR& remote, const LinkKey& key, std::string_view name) = 0;
};

}  // namespace vornik::driver
