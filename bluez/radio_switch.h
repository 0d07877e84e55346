#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vornik::bluez {

// The kernel's radio switch (rfkill) of an adapter.
struct RadioSwitch {
  bool soft = false;  // blocked by software (rfkill, the desktop's flight mode)
  bool hard = false;  // blocked by a switch of the machine
  bool blocked() const { return soft || hard; }
};

// Where the kernel lists its radio switches.
inline constexpr const char* kRfkillFolder = "/sys/class/rfkill";

// The radio switch of the adapter `name` ("hci0") in `rfkill` (kRfkillFolder); none where the
// kernel lists none.
std::optional<RadioSwitch> RadioSwitchOf(const std::filesystem::path& rfkill, const std::string& name);

}  // namespace vornik::bluez
