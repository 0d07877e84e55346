/*
 * Checks that the link security level comes from the authenticate and encrypt flags, and that
 * RequestLinkSecurity passes that level on for the socket it is given. The second test passes
 * RecordOption in setsockopt's place to capture the descriptor, option level, option name and
 * value bytes, then calls without it to see a non-Bluetooth socket refuse.
 */
#include "bluez/link_security.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <vector>

#include "platform/unique_fd.h"

namespace vornik::bluez {
namespace {

struct LevelCase {
  bool authenticate;
  bool encrypt;
  LinkSecurity level;
};

TEST(LinkSecurityTest, AnAuthenticatedOrEncryptedLinkIsTheKernelsMediumLevel) {
  // Only the row with both flags false maps to kLow; either flag alone is enough for kMedium.
  const LevelCase cases[] = {{false, false, LinkSecurity::kLow},
                             {true, false, LinkSecurity::kMedium},
                             {true, true, LinkSecurity::kMedium},
                             {false, true, LinkSecurity::kMedium}};
  for (const LevelCase& entry : cases) {
    EXPECT_EQ(LinkSecurityFor(entry.authenticate, entry.encrypt), entry.level)
        << "authenticate " << entry.authenticate << ", encrypt " << entry.encrypt;
  }
}

// What the stand-in for setsockopt was asked.
struct SetOption {
  int fd;
  int level;
  int name;
  std::vector<std::uint8_t> value;
};
// A global, because RecordOption is passed as a plain function pointer and cannot capture; the
// test clears it before each use.
std::vector<SetOption> asked;

int RecordOption(int fd, int level, int name, const void* value, socklen_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  // Copies exactly `length` bytes, so the check below compares the value's size as well as its
  // contents.
  asked.push_back({fd, level, name, std::vector<std::uint8_t>(bytes, bytes + length)});
  return 0;
}

TEST(LinkSecurityTest, TheLevelIsAskedOfTheKernelOnTheSocket) {
  int ends[2];
  // A Unix socket pair gives a valid descriptor that is not Bluetooth's, usable for both the
  // recorded call and the refused one.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const UniqueFd ours(ends[0]);
  const UniqueFd theirs(ends[1]);
  asked.clear();
  EXPECT_EQ(RequestLinkSecurity(ours.get(), LinkSecurity::kMedium, &RecordOption), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].fd, ours.get());
  EXPECT_EQ(asked[0].level, 274);  // SOL_BLUETOOTH
  EXPECT_EQ(asked[0].name, 4);     // BT_SECURITY
  EXPECT_EQ(asked[0].value, (std::vector<std::uint8_t>{2, 0}));  // medium, any key size

  // A socket that is not Bluetooth's refuses, and the caller hears why.
  EXPECT_NE(RequestLinkSecurity(ours.get(), LinkSecurity::kMedium), 0);
}

}  // namespace
}  // namespace vornik::bluez
