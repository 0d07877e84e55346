/*
 * Describes a fixed set of Windows versions and turns the chosen one into the numbers the version
 * queries return. ParseWindowsProfile looks a name up in the table, and ProfileOf derives the
 * plain and the extended answers from its entry. WindowsProfileFromEnvironment feeds it the
 * variable's value or, when that is unset or empty, the default name.
 */
#include "platform/windows_profile.h"

#include <array>
#include <cstdlib>

namespace vornik {
namespace {

struct KnownVersion {
  std::string_view name;
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build;
  std::uint32_t platform_id;
};

constexpr std::array<KnownVersion, 8> kKnownVersions = {{
    {"95", 4, 0, 950, kVerPlatformWin32Windows},
    {"95osr2", 4, 0, 1111, kVerPlatformWin32Windows},
    {"98", 4, 10, 1998, kVerPlatformWin32Windows},
    {"me", 4, 90, 3000, kVerPlatformWin32Windows},
    {"nt4", 4, 0, 1381, kVerPlatformWin32Nt},
    {"2000", 5, 0, 2195, kVerPlatformWin32Nt},
    {"xp", 5, 1, 2600, kVerPlatformWin32Nt},
    {"vista", 6, 0, 6000, kVerPlatformWin32Nt},
}};

// Built at compile time from the table, so the listed names match what ParseWindowsProfile
// accepts, in the same order.
constexpr std::array<std::string_view, kKnownVersions.size()> kNames = [] {
  std::array<std::string_view, kKnownVersions.size()> names{};
  for (std::size_t i = 0; i < kKnownVersions.size(); ++i) names[i] = kKnownVersions[i].name;
  return names;
}();

WindowsProfile ProfileOf(const KnownVersion& version) {
  const bool is_9x = version.platform_id == kVerPlatformWin32Windows;
  WindowsProfile profile;
  const std::uint32_t low_word = version.minor << 8 | version.major;
  // For 98, low_word is 10 << 8 | 4 = 0x0A04 and the plain version is 0x80000A04; for 2000 it is
  // 2195 << 16 | 5 = 0x08930005.
  profile.plain_version = is_9x ? 0x80000000u | low_word : version.build << 16 | low_word;
  profile.extended.major_version = version.major;
  profile.extended.minor_version = version.minor;
  profile.extended.build_number =
      is_9x ? version.major << 24 | version.minor << 16 | version.build : version.build;
  profile.extended.platform_id = version.platform_id;
  return profile;
}

}  // namespace

std::span<const std::string_view> WindowsProfileNames() { return kNames; }

std::optional<WindowsProfile> ParseWindowsProfile(std::string_view name) {
  for (const KnownVersion& version : kKnownVersions) {
    if (version.name == name) return ProfileOf(version);
  }
  return std::nullopt;
}

std::optional<WindowsProfile> WindowsProfileFromEnvironment() {
  const char* value = std::getenv("VORNIK_WINDOWS");
  // Names match exactly, so "XP" is unknown and yields an empty result.
  if (value == nullptr || *value == '\0') return ParseWindowsProfile(kDefaultWindowsProfileName);
  return ParseWindowsProfile(value);
}

}  // namespace vornik
