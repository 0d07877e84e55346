/*
 * Turns the answers of the system's version queries into one version record at construction, and
 * answers every platform question from that record alone. Without the extended query, the plain
 * version number is split into major and minor and counted as the NT platform. When the extended
 * query fails, the record stays all zero with the unknown kind.
 */
#include "shell/os_version.h"

namespace vornik {
namespace {

OsVersionRecord Probe(const WindowsProfile& system) {
  OsVersionRecord record;
  if (!system.has_extended_query) {
    // The low byte is the major version and the next byte is the minor: a plain_version of 0x0105
    // gives major 5, minor 1.
    record.major = system.plain_version & 0xFF;
    record.minor = system.plain_version >> 8 & 0xFF;
    record.platform_kind = kPlatformKindNt;
    return record;
  }
  if (system.extended_query_fails) return record;
  const OsVersionInfo& info = system.extended;
  record.major = info.major_version;
  record.minor = info.minor_version;
  record.build = info.build_number & 0xFFFF;
  switch (info.platform_id) {
    case kVerPlatformWin32Windows:
      record.platform_kind = kPlatformKind9x;
      break;
    case kVerPlatformWin32Nt:
      record.platform_kind = kPlatformKindNt;
      break;
    case kVerPlatformWin32Ce:
      record.platform_kind = kPlatformKindCe;
      break;
    case kVerPlatformWin32s:
      // Win32s always records version 3.10 with build 0, whatever numbers the query reported.
      record = {3, 10, 0, kPlatformKindWin32s};
      break;
    default:
      // An unknown platform keeps the numbers read above but the unknown kind, so every Is… check
      // answers false.
      break;
  }
  return record;
}

}  // namespace

COSVersion::COSVersion(const WindowsProfile& system) : record_(Probe(system)) {}

bool COSVersion::Is9x() const { return record_.platform_kind == kPlatformKind9x; }

bool COSVersion::IsNT4() const {
  return record_.platform_kind == kPlatformKindNt && record_.major == 4;
}

bool COSVersion::IsNT5() const {
  return record_.platform_kind == kPlatformKindNt && record_.major == 5;
}

bool COSVersion::IsWin95() const {
  // A 4.x 9x record counts as Windows 95 for build 950 with minor 0, for any build from 951 to
  // 1080, or for a build above 1080 while minor is below 10.
  if (record_.platform_kind != kPlatformKind9x || record_.major != 4) return false;
  const std::uint32_t build = record_.build;
  return (record_.minor == 0 && build == 950) || (build >= 951 && build <= 1080) ||
         (record_.minor < 10 && build > 1080);
}

}  // namespace vornik
