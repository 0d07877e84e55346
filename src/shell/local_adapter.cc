/*
 * Reads the computer's name from the registry, falling back to a fixed name, and strips line
 * breaks from the revision text; both results have a length cap.
 */
#include "shell/local_adapter.h"

namespace vornik {

std::string ComputerName(Registry& registry) {
  constexpr std::size_t kMaxName = 254;
  RegKey key;
  std::string name;
  if (key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, kComputerNameKey) != kErrorSuccess ||
      key.ReadString(kComputerNameValue, &name) != kErrorSuccess) {
    return "Bluetooth-Card";
  }
  if (name.size() > kMaxName) name.resize(kMaxName);
  return name;
}

std::string CleanRevisionText(std::string_view text) {
  constexpr std::size_t kMaxRevision = 255;
  std::string clean;
  for (const char c : text) {
    if (c == '\r' || c == '\n') continue;
    // The cap is checked before each append, so skipped line breaks never count toward the 255.
    if (clean.size() == kMaxRevision) break;
    clean += c;
  }
  return clean;
}

}  // namespace vornik
