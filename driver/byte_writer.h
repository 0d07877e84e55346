/*
 * Builds a byte vector by appending single bytes, 16- and 32-bit numbers in big- or little-endian
 * order, raw spans, text and runs of zeros. Each appender returns the writer so that calls chain,
 * and the result is read through bytes() or moved out with Take().
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vornik::driver {

// Appends numbers and bytes to a growing buffer, in the byte order each call names.
class ByteWriter {
 public:
  ByteWriter& Byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  ByteWriter& Be16(std::uint16_t value) {
    return Byte(static_cast<std::uint8_t>(value >> 8)).Byte(static_cast<std::uint8_t>(value));
  }
  ByteWriter& Be32(std::uint32_t value) {
    // The high half goes first, so 0x11223344 becomes 11 22 33 44.
    return Be16(static_cast<std::uint16_t>(value >> 16)).Be16(static_cast<std::uint16_t>(value));
  }
  ByteWriter& Le16(std::uint16_t value) {
    return Byte(static_cast<std::uint8_t>(value)).Byte(static_cast<std::uint8_t>(value >> 8));
  }
  ByteWriter& Le32(std::uint32_t value) {
    // The low half goes first, so 0x11223344 becomes 44 33 22 11.
    return Le16(static_cast<std::uint16_t>(value)).Le16(static_cast<std::uint16_t>(value >> 16));
  }
  ByteWriter& Bytes(std::span<const std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return *this;
  }
  ByteWriter& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  ByteWriter& Zeros(std::size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }

  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // Moving the vector out leaves the writer's buffer empty.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vornik::driver
