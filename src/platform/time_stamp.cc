/*
 * Formats a LocalDateTime as day.month.year with zero padding, adding the time only when it is not
 * midnight.
 */
#include "platform/time_stamp.h"

#include <cstdio>

namespace vornik {

std::string TimeStampText(const LocalDateTime& when) {
  char text[80];
  int length = std::snprintf(text, sizeof text, "%02d.%02d.%04d", when.day, when.month, when.year);
  // 9:05:00 appends " 09:05:00"; the default value gives just "30.12.1899".
  if (when.hour != 0 || when.minute != 0 || when.second != 0) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            " %02d:%02d:%02d", when.hour, when.minute, when.second);
  }
  return text;
}

}  // namespace vornik
