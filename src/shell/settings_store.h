#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vornik {

// The program's settings in the current user's hive below "Software\Teglar\Vornik". A section is
// a subkey of that key (the empty section is the key itself). Every value is stored as text:
// integers in decimal, truth values as "0" or "1", texts unchanged. Keys are opened and closed
// within each call; a section is created when a value is written to it.
//
// User-interface thread only.
class SettingsStore {
 public:
  static constexpr std::string_view kKeyPath = "Software\\Teglar\\Vornik";

  explicit SettingsStore(Registry& registry) : registry_(registry) {}

  // Opens the store's key, creating it; false when that fails.
  bool Open();

  // The default when the value is missing or is not a decimal integer.
  int ReadInteger(std::string_view section, std::string_view name, int fallback) const;
  // Read as an integer; non-zero is true.
  bool ReadBool(std::string_view section, std::string_view name, bool fallback) const;
  std::string ReadString(std::string_view section, std::string_view name,
                         std::string_view fallback) const;

  // False when the section cannot be created or the value not written.
  bool WriteInteger(std::string_view section, std::string_view name, int value);
  bool WriteBool(std::string_view section, std::string_view name, bool value);
  bool WriteString(std::string_view section, std::string_view name, std::string_view value);

 private:
  std::string PathOf(std::string_view section) const;

  Registry& registry_;
};

// Decimal integer text as the settings store accepts it: leading blanks, an optional sign, and
// digits within the signed 32-bit range; nothing else.
bool ParseInteger(std::string_view text, int* value);

}  // namespace vornik
