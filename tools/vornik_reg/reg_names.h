#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vornik {

// A key as the registry tools write it: a root name and a path below it.
struct RegKeyName {
  RegRoot root = RegRoot::HKEY_LOCAL_MACHINE;
  std::string path;  // key names joined by '\'; empty for the root itself

  bool operator==(const RegKeyName&) const = default;
};

// "HKLM\Software\X", "HKEY_CURRENT_USER\Software\" …: the root by its short or long name in any
// case, then the path; one trailing '\' is allowed, an empty key name between separators is not.
std::optional<RegKeyName> ParseKeyName(std::string_view text);
// The long form: "HKEY_LOCAL_MACHINE\Software\X", or the root's name alone.
std::string KeyNameText(const RegKeyName& key);

// Registry names, root names and the tool's words compare without regard to ASCII case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// "REG_SZ", "REG_BINARY", "REG_DWORD", in any case.
std::optional<RegKind> ParseKindName(std::string_view text);
std::string_view KindName(RegKind kind);

}  // namespace vornik
