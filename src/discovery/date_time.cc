/*
 * Converts between calendar fields and a floating day count since 1899-12-30, whose fraction is
 * the time of day. Both directions pass through days since 1970-01-01, computed by civil-calendar
 * arithmetic over 400-year cycles, and then shift by a fixed epoch offset. The time of day is
 * handled in whole seconds, so a round trip is exact to the second.
 */
#include "discovery/date_time.h"

#include <cmath>
#include <cstdint>

namespace vornik {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Counting years from March puts the leap day last, so January and February belong to the
  // previous year.
  year -= month <= 2 ? 1 : 0;
  // Subtracting 399 first makes the division floor for negative years instead of truncating toward
  // zero.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // The day of the year counts from March 1: March 1 gives 0 and January 1 gives (153*10+2)/5 =
  // 306.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // The final subtraction moves the origin so that 1970-01-01 yields 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

LocalDateTime CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned month_part = (5 * day_of_year + 2) / 153;
  LocalDateTime when;
  when.day = static_cast<int>(day_of_year - (153 * month_part + 2) / 5 + 1);
  when.month = static_cast<int>(month_part < 10 ? month_part + 3 : month_part - 9);
  when.year = static_cast<int>(static_cast<std::int64_t>(year_of_era) + era * 400 +
                               (when.month <= 2 ? 1 : 0));
  return when;
}

// This is -25569, since 1899-12-30 lies 25569 days before 1970-01-01; subtracting it makes
// 1970-01-01 come out as 25569.0.
const std::int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

}  // namespace

double ToDateTime(const LocalDateTime& when) {
  const std::int64_t days =
      DaysFromCivil(when.year, static_cast<unsigned>(when.month), static_cast<unsigned>(when.day)) -
      kEpochOffset;
  const std::int64_t seconds = when.hour * 3600 + when.minute * 60 + when.second;
  // Example: 1900-01-01 12:00:00 gives 2 days plus 43200/86400, which is 2.5.
  return static_cast<double>(days) + static_cast<double>(seconds) / kSecondsPerDay;
}

LocalDateTime FromDateTime(double days) {
  // Rounding to the nearest second before splitting removes floating-point error just below a
  // whole second.
  const auto total = static_cast<std::int64_t>(std::llround(days * kSecondsPerDay));
  std::int64_t day = total / kSecondsPerDay;
  std::int64_t second = total % kSecondsPerDay;
  // The % operator truncates toward zero, so a negative remainder is moved into the previous day:
  // -0.25 gives -21600 s and becomes day -1 at 18:00, which is 1899-12-29 18:00.
  if (second < 0) {
    second += kSecondsPerDay;
    --day;
  }
  LocalDateTime when = CivilFromDays(day + kEpochOffset);
  when.hour = static_cast<int>(second / 3600);
  when.minute = static_cast<int>(second % 3600 / 60);
  when.second = static_cast<int>(second % 60);
  return when;
}

}  // namespace vornik
