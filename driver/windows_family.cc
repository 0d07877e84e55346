#include "driver/windows_family.h"

#include "platform/windows_profile.h"

namespace vornik::driver {

std::optional<bool> NtFamilyFromEnvironment(std::string* error) {
  const std::optional<WindowsProfile> profile = WindowsProfileFromEnvironment();
  if (!profile) {
    *error = "VORNIK_WINDOWS must be one of:";
    for (std::string_view name : WindowsProfileNames()) *error += " " + std::string(name);
    return std::nullopt;
  }
  // The 9x family reports its platform in bit 31 of the plain version.
  return (profile->plain_version & 0x80000000u) == 0;
}

}  // namespace vornik::driver
