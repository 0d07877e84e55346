#pragma once

#include <string>

namespace vornik {

// A local date and time of the wall clock, to the second.
struct LocalDateTime {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const LocalDateTime&) const = default;
};

// The German short date and long time, "15.12.2026 14:03:07"; the time is left out when it is
// exactly midnight ("15.12.2026").
std::string TimeStampText(const LocalDateTime& when);

}  // namespace vornik
