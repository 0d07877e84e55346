/*
 * Tests the Windows version profiles: each known name parses to fixed extended-query versions and
 * a plain version value, other spellings are refused, and VORNIK_WINDOWS chooses the profile, with
 * a default when it is unset or empty.
 */
#include "platform/windows_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace vornik {
namespace {

// One row per profile name, holding the values its profile must report.
struct ProfileCase {
  const char* name;
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build;  // as the extended query answers it
  std::uint32_t platform_id;
  std::uint32_t plain_version;
};

TEST(WindowsProfileTest, KnownNames) {
  const ProfileCase cases[] = {
      {"95", 4, 0, 0x040003B6, kVerPlatformWin32Windows, 0x80000004},
      {"95osr2", 4, 0, 0x04000457, kVerPlatformWin32Windows, 0x80000004},
      {"98", 4, 10, 0x040A07CE, kVerPlatformWin32Windows, 0x80000A04},
      {"me", 4, 90, 0x045A0BB8, kVerPlatformWin32Windows, 0x80005A04},
      {"nt4", 4, 0, 1381, kVerPlatformWin32Nt, 0x05650004},
      {"2000", 5, 0, 2195, kVerPlatformWin32Nt, 0x08930005},
      {"xp", 5, 1, 2600, kVerPlatformWin32Nt, 0x0A280105},
      {"vista", 6, 0, 6000, kVerPlatformWin32Nt, 0x17700006},
  };
  // The table must cover every name that WindowsProfileNames lists, so a new profile without a row
  // fails here.
  ASSERT_EQ(WindowsProfileNames().size(), std::size(cases));
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<WindowsProfile> profile = ParseWindowsProfile(c.name);
    ASSERT_TRUE(profile.has_value());
    // Every known profile answers the extended query, and none makes it fail.
    EXPECT_TRUE(profile->has_extended_query);
    EXPECT_FALSE(profile->extended_query_fails);
    EXPECT_EQ(profile->extended.major_version, c.major);
    EXPECT_EQ(profile->extended.minor_version, c.minor);
    EXPECT_EQ(profile->extended.build_number, c.build);
    EXPECT_EQ(profile->extended.platform_id, c.platform_id);
    EXPECT_EQ(profile->plain_version, c.plain_version);
  }
}

TEST(WindowsProfileTest, UnknownNamesAreRefused) {
  // Names match exactly: another case, a leading space, a prefix or a suffix is refused.
  for (const char* name : {"", "7", "XP", "win2000", " 98", "nt"}) {
    EXPECT_FALSE(ParseWindowsProfile(name).has_value()) << '"' << name << '"';
  }
}

TEST(WindowsProfileTest, EnvironmentChoosesTheProfile) {
  struct EnvCase {
    const char* value;
    std::optional<std::uint32_t> major;
  };
  // Unset and empty both give a profile with major version 5. An unknown name gives no profile
  // rather than the default.
  const EnvCase cases[] = {{nullptr, 5}, {"", 5}, {"98", 4}, {"vista", 6}, {"win7", std::nullopt}};
  for (const EnvCase& c : cases) {
    // The variable is overwritten for each case and removed after the loop, so later tests see it
    // unset.
    if (c.value != nullptr) {
      ::setenv("VORNIK_WINDOWS", c.value, 1);
    } else {
      ::unsetenv("VORNIK_WINDOWS");
    }
    const std::optional<WindowsProfile> profile = WindowsProfileFromEnvironment();
    EXPECT_EQ(profile.has_value(), c.major.has_value()) << (c.value ? c.value : "(unset)");
    if (profile && c.major) {
      EXPECT_EQ(profile->extended.major_version, *c.major);
    }
  }
  ::unsetenv("VORNIK_WINDOWS");
}

}  // namespace
}  // namespace vornik
