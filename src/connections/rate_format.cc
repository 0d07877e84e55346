/*
 * Formats byte counts and rates for the grid in the user's number style. UserNumberSeparators
 * reads the separators from the environment's numeric locale. FormatBytes and FormatRate scale a
 * value and pass it to FormatGrouped, which rounds with snprintf and then inserts the separators.
 */
#include "connections/rate_format.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace vornik {

NumberSeparators UserNumberSeparators() {
  NumberSeparators separators;
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  // Without the user's locale the German defaults stay.
  if (user == static_cast<locale_t>(nullptr)) return separators;
  const char* thousands = nl_langinfo_l(THOUSEP, user);
  const char* decimal = nl_langinfo_l(RADIXCHAR, user);
  // Separators of more than one byte (a narrow no-break space) do not fit the ANSI texts.
  if (thousands != nullptr && decimal != nullptr && thousands[0] != '\0' && thousands[1] == '\0' &&
      decimal[0] != '\0' && decimal[1] == '\0') {
    separators = {thousands[0], decimal[0]};
  }
  freelocale(user);
  return separators;
}

std::string FormatGrouped(double value, int decimals, const NumberSeparators& separators) {
  char digits[64];
  const int length = std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  // A result that is empty or does not fit in 64 chars gives an empty text.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof digits) return {};
  const std::string plain(digits, static_cast<std::size_t>(length));
  const bool negative = plain.front() == '-';
  const std::size_t point = plain.find('.');
  const std::size_t integer_begin = negative ? 1 : 0;
  const std::size_t integer_end = point == std::string::npos ? plain.size() : point;

  std::string text = negative ? "-" : "";
  for (std::size_t i = integer_begin; i < integer_end; ++i) {
    // Example: with "1234567", integer_end is 7; a separator goes before i = 1 and i = 4, giving
    // 1.234.567.
    if (i != integer_begin && (integer_end - i) % 3 == 0) text += separators.thousands;
    text += plain[i];
  }
  if (point != std::string::npos) {
    text += separators.decimal;
    text.append(plain, point + 1);
  }
  return text;
}

std::string FormatBytes(std::uint64_t bytes, const NumberSeparators& separators) {
  // From 2049 bytes up to 2 MiB the count is shown in k, above 2 GiB in G, and in between in M.
  // Example: exactly 2147483648 is 2048.0 M with no decimals, "2.048 M".
  if (bytes <= 2048) return FormatGrouped(static_cast<double>(bytes), 0, separators);
  double scaled = 0;
  const char* suffix = nullptr;
  if (bytes <= 2097152) {
    scaled = static_cast<double>(bytes) / 1024.0;
    suffix = " k";
  } else if (bytes > 2147483648ULL) {
    scaled = static_cast<double>(bytes) / 1073741824.0;
    suffix = " G";
  } else {
    scaled = static_cast<double>(bytes) / 1048576.0;
    suffix = " M";
  }
  // Fewer decimals as the value grows: 20.48 scaled shows one decimal, "20,5".
  const int decimals = scaled < 20.48 ? 2 : scaled < 204.8 ? 1 : 0;
  return FormatGrouped(scaled, decimals, separators) + suffix;
}

std::string FormatRate(double bytes_per_second, const NumberSeparators& separators) {
  // Example: 20480 B/s is 20.0 kB/s, below 20.48, so it shows "20,0"; 21000 B/s is about 20.5 kB/s
  // and shows "21".
  const double kilobytes = (bytes_per_second < 0 ? 0 : bytes_per_second) / 1024.0;
  return FormatGrouped(kilobytes, kilobytes < 20.48 ? 1 : 0, separators);
}

}  // namespace vornik
