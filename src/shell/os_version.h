#pragma once

#include <cstdint>

#include "platform/windows_profile.h"

namespace vornik {

// Platform kinds of the version record.
inline constexpr std::uint32_t kPlatformKindUnknown = 0;  // the probe failed
inline constexpr std::uint32_t kPlatformKindWin32s = 2;
inline constexpr std::uint32_t kPlatformKind9x = 3;
inline constexpr std::uint32_t kPlatformKindNt = 4;
inline constexpr std::uint32_t kPlatformKindCe = 5;

struct OsVersionRecord {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;  // low 16 bits of the system's build number
  std::uint32_t platform_kind = kPlatformKindUnknown;
};

// The Windows version the program runs on, probed once from what the system's version queries
// answer (`system`) and never changed afterwards. The program's entry makes the one process-wide
// instance from the Windows profile; tests make their own from any profile.
//
// Thread rules: const after construction, so any thread may ask.
class COSVersion {
 public:
  explicit COSVersion(const WindowsProfile& system);

  const OsVersionRecord& record() const { return record_; }

  bool Is9x() const;
  bool IsNT4() const;
  // Windows 2000 and every other 5.x version.
  bool IsNT5() const;
  bool IsWin95() const;

 private:
  const OsVersionRecord record_;
};

}  // namespace vornik
