/*
 * Parses and prints the names the registry tools use: a root in short or long form, a key path
 * below it, and the three value kinds. Every comparison goes through EqualsIgnoringCase, so "hkcu"
 * and "HKEY_Current_User" name the same root. KeyNameText always writes the long root name, so a
 * name that is printed and parsed again gives an equal RegKeyName.
 */
#include "vornik_reg/reg_names.h"

#include <algorithm>

namespace vornik {
namespace {

std::optional<RegRoot> ParseRootName(std::string_view text) {
  if (EqualsIgnoringCase(text, "HKLM") || EqualsIgnoringCase(text, "HKEY_LOCAL_MACHINE")) {
    return RegRoot::HKEY_LOCAL_MACHINE;
  }
  if (EqualsIgnoringCase(text, "HKCU") || EqualsIgnoringCase(text, "HKEY_CURRENT_USER")) {
    return RegRoot::HKEY_CURRENT_USER;
  }
  return std::nullopt;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Only a to z are raised; other bytes, UTF-8 sequences included, must match exactly. The
  // four-iterator std::equal is also false when the lengths differ.
  const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return upper(x) == upper(y); });
}

std::optional<RegKeyName> ParseKeyName(std::string_view text) {
  const std::size_t separator = text.find('\\');
  // With no '\', substr(0, npos) is the whole text, which must then be a root name alone; the path
  // stays empty.
  const auto root = ParseRootName(text.substr(0, separator));
  if (!root) return std::nullopt;
  std::string_view path =
      separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
  // One trailing separator is dropped first: "Software\" becomes "Software". A path of only "\" is
  // kept as it is and rejected below, because it starts with a separator.
  if (path.size() > 1 && path.ends_with('\\')) path.remove_suffix(1);
  if (path.starts_with('\\') || path.ends_with('\\') ||
      path.find("\\\\") != std::string_view::npos || path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return RegKeyName{*root, std::string(path)};
}

std::string KeyNameText(const RegKeyName& key) {
  std::string text =
      key.root == RegRoot::HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  if (!key.path.empty()) text += '\\' + key.path;
  return text;
}

std::optional<RegKind> ParseKindName(std::string_view text) {
  for (const RegKind kind : {RegKind::kSz, RegKind::kBinary, RegKind::kDword}) {
    if (EqualsIgnoringCase(text, KindName(kind))) return kind;
  }
  return std::nullopt;
}

std::string_view KindName(RegKind kind) {
  switch (kind) {
    case RegKind::kSz:
      return "REG_SZ";
    case RegKind::kBinary:
      return "REG_BINARY";
    case RegKind::kDword:
      return "REG_DWORD";
  }
  // Reached only for a value outside the three named kinds.
  return "REG_NONE";
}

}  // namespace vornik
