#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornik::driver {

enum class PortKind { kCom, kLpt };

// A port the driver offers: "COM" or "LPT" and a number from 1 to 128 without leading zeros.
// Only a name that passed ParsePortName becomes a device path.
class PortName {
 public:
  static constexpr std::uint32_t kMaxNumber = 128;

  PortKind kind() const { return kind_; }
  std::uint32_t number() const { return number_; }
  std::string Text() const;
  // COM99, the driver's own channel.
  bool IsChannel() const { return kind_ == PortKind::kCom && number_ == 99; }

  bool operator==(const PortName&) const = default;

 private:
  friend std::optional<PortName> ParsePortName(std::string_view text);
  PortName(PortKind kind, std::uint32_t number) : kind_(kind), number_(number) {}

  PortKind kind_;
  std::uint32_t number_;
};

std::optional<PortName> ParsePortName(std::string_view text);

}  // namespace vornik::driver
