#pragma once

#include "platform/time_stamp.h"

namespace vornik {

// A date and time as days since 1899-12-30 with the time of day as fraction (the form the
// service records keep their query time in).
double ToDateTime(const LocalDateTime& when);
// Rounded to the second.
LocalDateTime FromDateTime(double days);

}  // namespace vornik
