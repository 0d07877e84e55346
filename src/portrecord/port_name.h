#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornik {

enum class PortKind { kCom, kLpt };

// A checked port name: "COM" or "LPT" and a decimal number from 1 to 128, without leading zeros.
// Only a name that passed ParsePortName may become a device path or a registry key.
class PortName {
 public:
  // Upper bound of the number: the port index of both kinds must fit one byte.
  static constexpr std::uint32_t kMaxNumber = 128;

  PortKind kind() const { return kind_; }
  std::uint32_t number() const { return number_; }

  // "COM5", "LPT2".
  std::string Text() const;
  // The one number for both kinds: COM n → n - 1, LPT n → n - 1 + 128.
  std::uint32_t Index() const;
  // COM99, the driver's own channel: never listed, installed or removed.
  bool IsChannel() const { return kind_ == PortKind::kCom && number_ == 99; }

  bool operator==(const PortName&) const = default;

 private:
  friend std::optional<PortName> ParsePortName(std::string_view text);
  PortName(PortKind kind, std::uint32_t number) : kind_(kind), number_(number) {}

  PortKind kind_;
  std::uint32_t number_;
};

// Empty for anything that is not exactly a port name as above (lower case, blanks, signs, a path
// separator, a number out of range).
std::optional<PortName> ParsePortName(std::string_view text);

inline constexpr std::string_view kChannelPortName = "COM99";

}  // namespace vornik
