#pragma once

#include <cstdint>
#include <string>

namespace vornik {

// The separators of the user's number format.
struct NumberSeparators {
  char thousands = '.';
  char decimal = ',';
};

// The user's separators from the numeric locale of the environment; a locale without a thousands
// separator (the C locale) gives the German ones, which the program's texts are written for.
NumberSeparators UserNumberSeparators();

// `value` rounded to `decimals` places, the integer part grouped by threes: the patterns "#,##0",
// "#,##0.0" and "#,##0.00".
std::string FormatGrouped(double value, int decimals, const NumberSeparators& separators);

// A byte count: up to 2048 as it is ("1.536"), above with " k", " M" or " G" and two, one or no
// decimals as the scaled value grows ("2,93 k", "4,77 M", "2,79 G").
std::string FormatBytes(std::uint64_t bytes, const NumberSeparators& separators);

// A rate in bytes per second shown in kB/s: one decimal below 20.48 kB/s ("10,0"), none above
// ("21"); a negative rate shows as 0.
std::string FormatRate(double bytes_per_second, const NumberSeparators& separators);

}  // namespace vornik
