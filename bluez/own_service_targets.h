#pragma once

#include <optional>
#include <string_view>

#include "driver/radio.h"

namespace vornik::bluez {

// Which own service a connection the daemon asks about would reach: the profiles registered for
// the own services know their UUIDs.
class OwnServiceTargets {
 public:
  // The own service registered under `uuid` (lower-case 128-bit text), or none.
  virtual std::optional<driver::ChannelTarget> TargetOf(std::string_view uuid) const = 0;

 protected:
  ~OwnServiceTargets() = default;
};

}  // namespace vornik::bluez
