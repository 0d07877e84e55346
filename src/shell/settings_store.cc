/*
 * Stores settings as registry text values under the program's key, opening a key within each call.
 * Integers and truth values are converted to and from decimal text, and any read that fails
 * returns the caller's fallback.
 */
#include "shell/settings_store.h"

#include <charconv>
#include <string>

namespace vornik {

bool ParseInteger(std::string_view text, int* value) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  // from_chars takes no plus sign, so a single one is removed here: "  +42" gives 42, while "+-5"
  // is refused.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return false;
  }
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Out-of-range digits and trailing characters both fail, so "12 " and "99999999999" are refused
  // and *value stays untouched.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

std::string SettingsStore::PathOf(std::string_view section) const {
  std::string path(kKeyPath);
  // The empty section gives the key itself; "Main" gives the subkey Main below it.
  if (!section.empty()) path.append("\\").append(section);
  return path;
}

bool SettingsStore::Open() {
  RegKey key;
  return key.Create(registry_, RegRoot::HKEY_CURRENT_USER, kKeyPath) == kErrorSuccess;
}

std::string SettingsStore::ReadString(std::string_view section, std::string_view name,
                                      std::string_view fallback) const {
  RegKey key;
  std::string text;
  if (key.Open(registry_, RegRoot::HKEY_CURRENT_USER, PathOf(section)) != kErrorSuccess ||
      key.ReadString(name, &text) != kErrorSuccess) {
    return std::string(fallback);
  }
  return text;
}

int SettingsStore::ReadInteger(std::string_view section, std::string_view name, int fallback) const {
  int value = 0;
  // The empty fallback never parses, so a missing value yields fallback.
  return ParseInteger(ReadString(section, name, ""), &value) ? value : fallback;
}

bool SettingsStore::ReadBool(std::string_view section, std::string_view name, bool fallback) const {
  // "7" reads as true, and text that does not parse yields the fallback.
  return ReadInteger(section, name, fallback ? 1 : 0) != 0;
}

bool SettingsStore::WriteString(std::string_view section, std::string_view name,
                                std::string_view value) {
  RegKey key;
  return key.Create(registry_, RegRoot::HKEY_CURRENT_USER, PathOf(section)) == kErrorSuccess &&
         key.WriteString(name, value) == kErrorSuccess;
}

bool SettingsStore::WriteInteger(std::string_view section, std::string_view name, int value) {
  return WriteString(section, name, std::to_string(value));
}

bool SettingsStore::WriteBool(std::string_view section, std::string_view name, bool value) {
  return WriteString(section, name, value ? "1" : "0");
}

}  // namespace vornik
