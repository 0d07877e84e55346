/*
 * Tests TimeStampText, which prints day.month.year and then the time, each field two digits wide,
 * leaving the time out only at exactly midnight, and which takes the current time from an injected
 * clock.
 */
#include "platform/time_stamp.h"

#include <gtest/gtest.h>

#include "platform/fake_local_clock.h"

namespace vornik {
namespace {

TEST(TimeStampTest, GermanShortDateAndLongTimeWithoutTheTimeAtMidnight) {
  const struct {
    LocalDateTime when;
    const char* text;
  } cases[] = {
      {{2003, 12, 14, 9, 30, 15}, "14.12.2003 09:30:15"},
      {{2026, 12, 15, 14, 3, 7}, "15.12.2026 14:03:07"},
      {{2026, 1, 2, 0, 0, 0}, "02.01.2026"},
      {{2026, 1, 2, 0, 0, 1}, "02.01.2026 00:00:01"},
      {{2026, 1, 2, 23, 59, 59}, "02.01.2026 23:59:59"},
  };
  // 00:00:01 already prints the time, so only a time of exactly zero drops it.
  for (const auto& c : cases) EXPECT_EQ(TimeStampText(c.when), c.text);
}

TEST(TimeStampTest, NowComesFromTheInjectedClock) {
  FakeLocalClock clock({2026, 12, 15, 14, 3, 7});
  // The clock is read through the LocalClock reference, so the call goes through the interface.
  // Set changes what later Now calls return.
  const LocalClock& now = clock;
  EXPECT_EQ(TimeStampText(now.Now()), "15.12.2026 14:03:07");
  clock.Set({2026, 12, 16, 0, 0, 0});
  EXPECT_EQ(TimeStampText(now.Now()), "16.12.2026");
}

}  // namespace
}  // namespace vornik
