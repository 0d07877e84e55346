#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vornik {

// OSVERSIONINFO's platform identifiers.
inline constexpr std::uint32_t kVerPlatformWin32s = 0;
inline constexpr std::uint32_t kVerPlatformWin32Windows = 1;
inline constexpr std::uint32_t kVerPlatformWin32Nt = 2;
inline constexpr std::uint32_t kVerPlatformWin32Ce = 3;

// The numbers of OSVERSIONINFO as the extended version query fills them.
struct OsVersionInfo {
  std::uint32_t major_version = 0;
  std::uint32_t minor_version = 0;
  // On the 9x platform the high word repeats major and minor version (4.10.1998 is 0x040A07CE).
  std::uint32_t build_number = 0;
  std::uint32_t platform_id = kVerPlatformWin32s;
};

// What the system's version queries answer on one Windows version. Every field is plain data so
// that a test can describe any system, also one that does not exist.
struct WindowsProfile {
  // The plain version number: major version in the low byte, minor in the next; the high word is
  // the build on NT and has bit 31 set on the 9x platform.
  std::uint32_t plain_version = 0;
  // Whether the system library offers the extended query at all, and whether it fails.
  bool has_extended_query = true;
  bool extended_query_fails = false;
  // The extended query's answer when it succeeds.
  OsVersionInfo extended;
};

// The names that $VORNIK_WINDOWS takes: 95, 95osr2, 98, me, nt4, 2000, xp, vista.
std::span<const std::string_view> WindowsProfileNames();
inline constexpr std::string_view kDefaultWindowsProfileName = "2000";

// The profile of the Windows version named `name`; empty for a name not in WindowsProfileNames().
std::optional<WindowsProfile> ParseWindowsProfile(std::string_view name);

// The profile that $VORNIK_WINDOWS names; the default when it is unset or empty. Empty for an
// unknown value: this layer does not guess, the program's entry refuses to start with a message
// that lists WindowsProfileNames().
std::optional<WindowsProfile> WindowsProfileFromEnvironment();

}  // namespace vornik
