/*
 * Formats and parses port names such as COM5 or LPT1.
 */
#include "driver/port_name.h"

namespace vornik::driver {

std::string PortName::Text() const {
  return (kind_ == PortKind::kLpt ? "LPT" : "COM") + std::to_string(number_);
}

std::optional<PortName> ParsePortName(std::string_view text) {
  // Four to six characters leave one to three digits after the prefix, and the prefix is case
  // sensitive. COM128 passes, COM129 exceeds kMaxNumber, and COM05 has a leading zero.
  if (text.size() < 4 || text.size() > 6) return std::nullopt;
  const std::string_view kind = text.substr(0, 3);
  if (kind != "COM" && kind != "LPT") return std::nullopt;
  const std::string_view digits = text.substr(3);
  if (digits[0] == '0') return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (number > PortName::kMaxNumber) return std::nullopt;
  return PortName(kind == "LPT" ? PortKind::kLpt : PortKind::kCom, number);
}

}  // namespace vornik::driver
