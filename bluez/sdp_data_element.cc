/*
 * Parses SDP data elements from a peer's bytes: ParseOne reads a header byte through a
 * bounds-checked Cursor, checks type and size index, takes the body and recurses through
 * ParseItems for sequences and alternatives. ParseDataElement demands one element filling the
 * input; the DataElement accessors read integers, UUIDs and text back out.
 */
#include "bluez/sdp_data_element.h"

#include <algorithm>

#include "driver/radio_forms.h"

namespace vornik::bluez {
namespace {

// Walks a byte range once; every read is checked against the end.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return offset_ == bytes_.size(); }
  std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
    // Comparing count with the bytes left avoids overflowing offset_ + count, so offset_ never
    // passes the size.
    if (count > bytes_.size() - offset_) return std::nullopt;
    const auto piece = bytes_.subspan(offset_, count);
    offset_ += count;
    return piece;
  }
  std::optional<std::uint32_t> Number(std::size_t width) {
    const auto piece = Take(width);
    if (!piece) return std::nullopt;
    std::uint32_t value = 0;
    // Big-endian: bytes 0x01 0x02 give 0x0102; callers pass widths of 1, 2 or 4 so the value fits.
    for (const std::uint8_t byte : *piece) value = value << 8 | byte;
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

// Size indexes 0 to 4: a fixed width; 5 to 7: a length in the next 1, 2 or 4 bytes.
constexpr std::size_t kFixedWidths[] = {1, 2, 4, 8, 16};

// Text, sequences, alternatives and URLs always carry a stated length; a UUID takes index 1, 2 or
// 4, that is 2, 4 or 16 bytes.
bool SizeAllowed(DataElementType type, std::uint8_t size_index) {
  switch (type) {
    case DataElementType::kNil:
      return size_index == 0;
    case DataElementType::kUnsigned:
    case DataElementType::kSigned:
      return size_index <= 4;
    case DataElementType::kUuid:
      return size_index == 1 || size_index == 2 || size_index == 4;
    case DataElementType::kBoolean:
      return size_index == 0;
    case DataElementType::kText:
    case DataElementType::kSequence:
    case DataElementType::kAlternative:
    case DataElementType::kUrl:
      return size_index >= 5;
  }
  return false;
}

std::optional<DataElement> ParseOne(Cursor& cursor, int depth);

std::optional<std::vector<DataElement>> ParseItems(std::span<const std::uint8_t> bytes, int depth) {
  Cursor cursor(bytes);
  std::vector<DataElement> items;
  // The cursor sees only the body, so an item running past the body's end fails the whole list.
  while (!cursor.AtEnd()) {
    std::optional<DataElement> item = ParseOne(cursor, depth);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

std::optional<DataElement> ParseOne(Cursor& cursor, int depth) {
  // The outer element is depth 0 and each sequence or alternative body adds one.
  if (depth > kMaxDataElementDepth) return std::nullopt;
  const auto header = cursor.Number(1);
  if (!header) return std::nullopt;
  const std::uint8_t type_code = static_cast<std::uint8_t>(*header >> 3);
  const std::uint8_t size_index = static_cast<std::uint8_t>(*header & 0x07);
  if (type_code > static_cast<std::uint8_t>(DataElementType::kUrl)) return std::nullopt;
  DataElement element;
  element.type = static_cast<DataElementType>(type_code);
  if (!SizeAllowed(element.type, size_index)) return std::nullopt;

  std::size_t length = 0;
  if (element.type == DataElementType::kNil) {
    // Nil's only allowed index is 0, which the table would read as one byte, so its body is empty.
    length = 0;
  } else if (size_index <= 4) {
    length = kFixedWidths[size_index];
  } else {
    // Indexes 5, 6, 7 read a 1-, 2- or 4-byte length: header 0x35 is a sequence with index 5, so
    // one length byte follows.
    const auto stated = cursor.Number(std::size_t{1} << (size_index - 5));
    if (!stated) return std::nullopt;
    length = *stated;
  }
  const auto body = cursor.Take(length);
  if (!body) return std::nullopt;

  if (element.type == DataElementType::kSequence || element.type == DataElementType::kAlternative) {
    auto items = ParseItems(*body, depth + 1);
    if (!items) return std::nullopt;
    element.items = std::move(*items);
  } else {
    element.bytes.assign(body->begin(), body->end());
  }
  return element;
}

}  // namespace

std::optional<std::uint32_t> DataElement::Unsigned(std::size_t max_width) const {
  // Widths beyond 4 bytes are refused even when max_width allows them, since the value must fit 32
  // bits.
  if (type != DataElementType::kUnsigned || bytes.size() > max_width || bytes.size() > 4) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const std::uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

std::optional<std::array<std::uint8_t, 16>> DataElement::Uuid128() const {
  if (type != DataElementType::kUuid) return std::nullopt;
  // Parsed UUIDs hold 2, 4 or 16 bytes, so a short one lands at offset 2 or 0 and the other bytes
  // stay those of the base UUID.
  std::array<std::uint8_t, 16> uuid = driver::kBluetoothBaseUuid;
  if (bytes.size() == uuid.size()) {
    std::copy(bytes.begin(), bytes.end(), uuid.begin());
  } else {
    // A 16-bit alias fills bytes 2 and 3 and leaves 0 and 1 zero; a 32-bit one fills 0 to 3.
    std::copy(bytes.begin(), bytes.end(), uuid.begin() + 4 - static_cast<std::ptrdiff_t>(bytes.size()));
  }
  return uuid;
}

std::optional<std::string> DataElement::Text() const {
  if (type != DataElementType::kText) return std::nullopt;
  // Bytes after an embedded NUL are dropped; text without one is taken whole.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

std::optional<DataElement> ParseDataElement(std::span<const std::uint8_t> bytes) {
  Cursor cursor(bytes);
  std::optional<DataElement> element = ParseOne(cursor, 0);
  // Bytes left after the one element make the whole input invalid.
  if (!element || !cursor.AtEnd()) return std::nullopt;
  return element;
}

}  // namespace vornik::bluez
