/*
 * Finds an adapter's rfkill entry by its name file and reads its soft and hard blocks; only a
 * first line of exactly "1" counts as blocked.
 */
#include "bluez/radio_switch.h"

#include <fstream>
#include <system_error>

namespace vornik::bluez {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::optional<RadioSwitch> RadioSwitchOf(const fs::path& rfkill, const std::string& name) {
  std::error_code error;
  // An unreadable folder yields no entries and so none, instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(rfkill, error)) {
    if (FirstLine(entry.path() / "name") != name) continue;
    return RadioSwitch{FirstLine(entry.path() / "soft") == "1", FirstLine(entry.path() / "hard") == "1"};
  }
  return std::nullopt;
}

}  // namespace vornik::bluez
