/*
 * Checks how COSVersion turns a WindowsProfile into an OsVersionRecord (major, minor, build,
 * platform kind) and into the Is9x, IsNT4, IsNT5 and IsWin95 predicates. ExpectRecord and
 * ExpectTests compare every field of both results, and Extended builds a profile that sets only
 * the extended query's answer. The cases cover named profiles, the plain number used when there is
 * no extended query, a failing query, other platforms, the masking of the build number and the
 * edges of IsWin95.
 */
#include "shell/os_version.h"

#include <gtest/gtest.h>

#include "platform/windows_profile.h"

namespace vornik {
namespace {

// Expected predicate results, listed by position in table rows in the order Is9x, IsNT4, IsNT5,
// IsWin95.
struct Tests {
  bool is_9x;
  bool is_nt4;
  bool is_nt5;
  bool is_win95;
};

void ExpectTests(const COSVersion& version, Tests expected) {
  EXPECT_EQ(version.Is9x(), expected.is_9x);
  EXPECT_EQ(version.IsNT4(), expected.is_nt4);
  EXPECT_EQ(version.IsNT5(), expected.is_nt5);
  EXPECT_EQ(version.IsWin95(), expected.is_win95);
}

void ExpectRecord(const COSVersion& version, OsVersionRecord expected) {
  EXPECT_EQ(version.record().major, expected.major);
  EXPECT_EQ(version.record().minor, expected.minor);
  EXPECT_EQ(version.record().build, expected.build);
  EXPECT_EQ(version.record().platform_kind, expected.platform_kind);
}

// Only `extended` is set and every other field keeps its default; the build-mask and IsWin95 cases
// expect those defaults to let the extended answer be used.
WindowsProfile Extended(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                        std::uint32_t platform_id) {
  WindowsProfile profile;
  profile.extended = {major, minor, build, platform_id};
  return profile;
}

struct NamedCase {
  const char* name;
  OsVersionRecord record;
  Tests tests;
};

TEST(COSVersionTest, EveryWindowsProfile) {
  // Each row holds a profile name for ParseWindowsProfile, the record it must yield and its
  // predicates; for example "95" at 4.0.950 is both 9x and Win95, while "98" at 4.10 is 9x but not
  // Win95.
  const NamedCase cases[] = {
      {"95", {4, 0, 950, kPlatformKind9x}, {true, false, false, true}},
      {"95osr2", {4, 0, 1111, kPlatformKind9x}, {true, false, false, true}},
      {"98", {4, 10, 1998, kPlatformKind9x}, {true, false, false, false}},
      {"me", {4, 90, 3000, kPlatformKind9x}, {true, false, false, false}},
      {"nt4", {4, 0, 1381, kPlatformKindNt}, {false, true, false, false}},
      {"2000", {5, 0, 2195, kPlatformKindNt}, {false, false, true, false}},
      {"xp", {5, 1, 2600, kPlatformKindNt}, {false, false, true, false}},
      {"vista", {6, 0, 6000, kPlatformKindNt}, {false, false, false, false}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The parse result is dereferenced without a check, so every name in the table must be one the
    // parser knows.
    const COSVersion version(*ParseWindowsProfile(c.name));
    ExpectRecord(version, c.record);
    ExpectTests(version, c.tests);
  }
}

// With no extended query the record comes from plain_version alone, with build 0 and kind NT, so
// IsNT4 holds where the extended 5.0 answer would have given IsNT5.
TEST(COSVersionTest, WithoutTheExtendedQueryThePlainNumberCountsAsNt) {
  WindowsProfile profile;
  profile.has_extended_query = false;
  profile.plain_version = 0x80000A04;                    // even a 9x-style number
  profile.extended = {5, 0, 2195, kVerPlatformWin32Nt};  // never asked
  const COSVersion version(profile);
  ExpectRecord(version, {4, 10, 0, kPlatformKindNt});
  ExpectTests(version, {false, true, false, false});
}

// When the extended query fails, the expected record is all zero with an unknown kind and no
// predicate holds; the plain number is not used as a fallback.
TEST(COSVersionTest, FailedQueryLeavesTheRecordEmpty) {
  WindowsProfile profile = *ParseWindowsProfile("2000");
  profile.extended_query_fails = true;
  const COSVersion version(profile);
  ExpectRecord(version, {0, 0, 0, kPlatformKindUnknown});
  ExpectTests(version, {false, false, false, false});
}

// For Win32s the expected record is 3.10 build 0 whatever the extended answer says, CE keeps the
// extended numbers, and platform id 9 keeps the numbers with kind unknown; no predicate holds for
// any of them.
TEST(COSVersionTest, OtherPlatforms) {
  const struct {
    const char* what;
    WindowsProfile profile;
    OsVersionRecord record;
  } cases[] = {
      {"Win32s", Extended(1, 30, 77, kVerPlatformWin32s), {3, 10, 0, kPlatformKindWin32s}},
      {"CE", Extended(4, 0, 950, kVerPlatformWin32Ce), {4, 0, 950, kPlatformKindCe}},
      {"unknown platform", Extended(4, 0, 950, 9), {4, 0, 950, kPlatformKindUnknown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const COSVersion version(c.profile);
    ExpectRecord(version, c.record);
    ExpectTests(version, {false, false, false, false});
  }
}

// 0x00070893 must come out as 0x0893, so the upper 16 bits of the build are dropped.
TEST(COSVersionTest, BuildKeepsOnlyItsLowWord) {
  const COSVersion version(Extended(5, 0, 0x00070893, kVerPlatformWin32Nt));
  EXPECT_EQ(version.record().build, 0x0893u);
}

struct Win95Case {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build;
  bool is_win95;
};

// On the 9x platform the table expects IsWin95 only for major 4: minor 0 from build 950 up, minor
// 9 at 1081, and minor 10 only for builds 951 to 1080.
TEST(COSVersionTest, IsWin95Boundaries) {
  const Win95Case cases[] = {
      {4, 0, 949, false},  {4, 0, 950, true},    {4, 10, 950, false},  {4, 0, 951, true},
      {4, 10, 951, true},  {4, 0, 1080, true},   {4, 10, 1080, true},  {4, 0, 1081, true},
      {4, 9, 1081, true},  {4, 10, 1081, false}, {4, 90, 3000, false}, {3, 0, 950, false},
      {5, 0, 1000, false},
  };
  for (const Win95Case& c : cases) {
    const COSVersion version(Extended(c.major, c.minor, c.build, kVerPlatformWin32Windows));
    EXPECT_EQ(version.IsWin95(), c.is_win95) << c.major << '.' << c.minor << '.' << c.build;
    EXPECT_TRUE(version.Is9x());
  }
  // The NT platform rules out Win95 even at the 4.0.950 numbers that count as Win95 on 9x.
  EXPECT_FALSE(COSVersion(Extended(4, 0, 950, kVerPlatformWin32Nt)).IsWin95()) << "NT 4.0.950";
}

}  // namespace
}  // namespace vornik
