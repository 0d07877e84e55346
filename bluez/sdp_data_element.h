#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vornik::bluez {

// The kinds of an SDP data element (the high five bits of its header byte).
enum class DataElementType : std::uint8_t {
  kNil = 0,
  kUnsigned = 1,
  kSigned = 2,
  kUuid = 3,
  kText = 4,
  kBoolean = 5,
  kSequence = 6,
  kAlternative = 7,
  kUrl = 8,
};

// One data element as a peer sent it. Which fields hold the value follows from `type`:
// `bytes` for integers (big-endian, 1 to 16 bytes), UUIDs (2, 4 or 16 bytes), texts and URLs;
// `items` for sequences and alternatives; a boolean is one byte in `bytes`.
struct DataElement {
  DataElementType type = DataElementType::kNil;
  std::vector<std::uint8_t> bytes;
  std::vector<DataElement> items;

  // The value of an unsigned integer of at most `max_width` bytes; empty for anything else.
  std::optional<std::uint32_t> Unsigned(std::size_t max_width = 4) const;
  // The 128-bit form of a UUID element (16- and 32-bit ones on the Bluetooth base UUID), most
  // significant byte first; empty for anything else.
  std::optional<std::array<std::uint8_t, 16>> Uuid128() const;
  // A text element up to its first NUL; empty for anything else.
  std::optional<std::string> Text() const;
  bool IsSequence() const { return type == DataElementType::kSequence; }
};

// Nesting beyond this depth is refused: no record the program shows comes near it, and a peer
// must not be able to drive the parser's recursion.
inline constexpr int kMaxDataElementDepth = 16;

// Reads exactly one data element filling all of `bytes`. Empty when the bytes are not one
// well-formed element: a reserved type or size, a length past the end, bytes left over, nesting
// deeper than kMaxDataElementDepth.
std::optional<DataElement> ParseDataElement(std::span<const std::uint8_t> bytes);

}  // namespace vornik::bluez
