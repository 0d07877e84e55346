/*
 * Parses and formats COM and LPT port names and maps both kinds onto one index range.
 */
#include "portrecord/port_name.h"

namespace vornik {

std::string PortName::Text() const {
  return (kind_ == PortKind::kCom ? "COM" : "LPT") + std::to_string(number_);
}

std::uint32_t PortName::Index() const {
  // COM1 gives 0, COM128 gives 127, LPT1 gives 128 and LPT128 gives 255.
  return number_ - 1 + (kind_ == PortKind::kLpt ? 128 : 0);
}

std::optional<PortName> ParsePortName(std::string_view text) {
  PortKind kind;
  if (text.starts_with("COM")) {
    kind = PortKind::kCom;
  } else if (text.starts_with("LPT")) {
    kind = PortKind::kLpt;
  } else {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(3);
  // At most three digits keep the loop from overflowing, and the leading-zero test rejects COM0
  // and COM05 alike.
  if (digits.empty() || digits.size() > 3 || digits.front() == '0') return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (number > PortName::kMaxNumber) return std::nullopt;
  return PortName(kind, number);
}

}  // namespace vornik
