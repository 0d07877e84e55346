/*
 * Checks ParseDataElement against two tables: well-formed encodings, with the type, kept value
 * bytes and child count expected, and malformed encodings that must give no element at all.
 * Further tests check the nesting depth limit and the Unsigned, Uuid128 and Text accessors on
 * parsed elements. Every input is a complete byte vector, and each case stands alone.
 */
#include "bluez/sdp_data_element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One encoding that must parse. bytes is the full encoding, header included; value is what the
// element keeps after the header and any length field, which is empty for the sequence cases here;
// items counts its direct children.
struct WellFormed {
  const char* name;
  Bytes bytes;
  DataElementType type;
  Bytes value;  // the value bytes the element keeps
  std::size_t items;
};

class WellFormedElementTest : public testing::TestWithParam<WellFormed> {};

// Worked example: 0x26 is 00100 110 in binary, so type 4 (text) and size index 6. A 16-bit length
// 0x0001 follows, so the element keeps the single byte 'x'.
TEST_P(WellFormedElementTest, KeepsTypeValueAndItems) {
  const std::optional<DataElement> element = ParseDataElement(GetParam().bytes);
  ASSERT_TRUE(element.has_value());
  EXPECT_EQ(element->type, GetParam().type);
  EXPECT_EQ(element->bytes, GetParam().value);
  EXPECT_EQ(element->items.size(), GetParam().items);
}

// The header byte is the type in bits 3..7 and the size index in bits 0..2.
INSTANTIATE_TEST_SUITE_P(
    HeaderForms, WellFormedElementTest,
    testing::Values(
        WellFormed{"Nil", {0x00}, DataElementType::kNil, {}, 0},
        WellFormed{"Unsigned8", {0x08, 0x05}, DataElementType::kUnsigned, {0x05}, 0},
        WellFormed{"Unsigned16", {0x09, 0x12, 0x34}, DataElementType::kUnsigned, {0x12, 0x34}, 0},
        WellFormed{"Unsigned128",
                   {0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                   DataElementType::kUnsigned,
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                   0},
        WellFormed{"Signed8", {0x10, 0xFF}, DataElementType::kSigned, {0xFF}, 0},
        WellFormed{"Uuid16", {0x19, 0x11, 0x01}, DataElementType::kUuid, {0x11, 0x01}, 0},
        WellFormed{"Uuid32", {0x1A, 0x00, 0x00, 0x11, 0x01}, DataElementType::kUuid,
                   {0x00, 0x00, 0x11, 0x01}, 0},
        WellFormed{"TextWith8BitLength", {0x25, 0x03, 'a', 'b', 'c'}, DataElementType::kText,
                   {'a', 'b', 'c'}, 0},
        WellFormed{"TextWith16BitLength", {0x26, 0x00, 0x01, 'x'}, DataElementType::kText, {'x'}, 0},
        WellFormed{"TextWith32BitLength", {0x27, 0x00, 0x00, 0x00, 0x01, 'x'},
                   DataElementType::kText, {'x'}, 0},
        WellFormed{"Boolean", {0x28, 0x01}, DataElementType::kBoolean, {0x01}, 0},
        WellFormed{"EmptySequence", {0x35, 0x00}, DataElementType::kSequence, {}, 0},
        // A sequence of a UUID and an 8-bit number, as one protocol descriptor.
        WellFormed{"Sequence", {0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x02},
                   DataElementType::kSequence, {}, 2},
        WellFormed{"Alternative", {0x3D, 0x02, 0x35, 0x00}, DataElementType::kAlternative, {}, 1},
        WellFormed{"Url", {0x45, 0x01, 'u'}, DataElementType::kUrl, {'u'}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An encoding for which the parser must return no value at all, rather than a partial element.
struct Malformed {
  const char* name;
  Bytes bytes;
};

class MalformedElementTest : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedElementTest, IsRefused) {
  EXPECT_FALSE(ParseDataElement(GetParam().bytes).has_value());
}

// Worked examples: 0x01 is the nil type with size index 1, and nil takes no size, so it is
// refused. In BytesLeftOver, 0x08 0x01 is a complete 8-bit number, yet the trailing 0x08 refuses
// the whole input, so every byte must be used.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MalformedElementTest,
    testing::Values(Malformed{"Empty", {}},
                    Malformed{"NilWithASize", {0x01, 0x00, 0x00}},
                    Malformed{"UuidOf8Bytes", {0x1B, 0, 0, 0, 0, 0, 0, 0, 0}},
                    Malformed{"UuidWithALength", {0x1D, 0x01, 0x00}},
                    Malformed{"BooleanOf2Bytes", {0x29, 0x00, 0x01}},
                    Malformed{"TextOfFixedSize", {0x20, 'a'}},
                    Malformed{"SequenceOfFixedSize", {0x30, 0x00}},
                    Malformed{"ReservedType9", {0x48, 0x00}},
                    Malformed{"ReservedType31", {0xF8, 0x00}},
                    Malformed{"NumberCut", {0x09, 0x12}},
                    Malformed{"LengthCut", {0x36, 0x00}},
                    Malformed{"TextPastTheEnd", {0x25, 0x04, 'a', 'b', 'c'}},
                    // The sequence claims 5 bytes; its second item needs 2 more than there are.
                    Malformed{"ItemPastTheSequence", {0x35, 0x03, 0x19, 0x00, 0x03, 0x08, 0x02}},
                    Malformed{"BrokenItemInside", {0x35, 0x02, 0x48, 0x00}},
                    Malformed{"BytesLeftOver", {0x08, 0x01, 0x08}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds the nesting from the inside out, each level prepending 0x35 and the size so far. With
// count 3 this gives 35 04 35 02 35 00.
Bytes NestedSequences(int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    // Each level wraps the levels inside it: 0x35, then the length of what follows.
    bytes.insert(bytes.begin(), {0x35, static_cast<std::uint8_t>(bytes.size())});
  }
  return bytes;
}

TEST(DataElementDepthTest, NestingStopsAtTheLimit) {
  // With the outermost element at depth 0, exactly kMaxDataElementDepth + 1 levels parse, and one
  // more level is refused.
  const int levels_allowed = kMaxDataElementDepth + 1;  // the outermost element is depth 0
  EXPECT_TRUE(ParseDataElement(NestedSequences(levels_allowed)).has_value());
  EXPECT_FALSE(ParseDataElement(NestedSequences(levels_allowed + 1)).has_value());
}

// Unsigned(n) is expected to give a value when asked with the element's own width, as u8 with 1
// and u32 with 4. It is expected to give none for u32 read as 2, for u64 read as 8, or for text.
TEST(DataElementValueTest, UnsignedObeysItsWidth) {
  const DataElement u8 = *ParseDataElement(Bytes{0x08, 0x1E});
  // The four value bytes 00 01 00 02, read big-endian, give 0x00010002.
  const DataElement u32 = *ParseDataElement(Bytes{0x0A, 0x00, 0x01, 0x00, 0x02});
  const DataElement u64 = *ParseDataElement(Bytes{0x0B, 0, 0, 0, 0, 0, 0, 0, 1});
  const DataElement text = *ParseDataElement(Bytes{0x25, 0x01, '1'});
  EXPECT_EQ(u8.Unsigned(1), 0x1Eu);
  EXPECT_EQ(u32.Unsigned(4), 0x00010002u);
  EXPECT_FALSE(u32.Unsigned(2).has_value());
  EXPECT_FALSE(u64.Unsigned(8).has_value());
  EXPECT_FALSE(text.Unsigned().has_value());
}

// The 16-bit and 32-bit forms of 0x1101 must widen to the same 16 bytes. A non-UUID element gives
// no value.
TEST(DataElementValueTest, ShortUuidsStandOnTheBaseUuid) {
  const std::array<std::uint8_t, 16> serial_port = {0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00,
                                                    0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
  EXPECT_EQ(ParseDataElement(Bytes{0x19, 0x11, 0x01})->Uuid128(), serial_port);
  EXPECT_EQ(ParseDataElement(Bytes{0x1A, 0x00, 0x00, 0x11, 0x01})->Uuid128(), serial_port);
  Bytes full = {0x1C};
  full.insert(full.end(), serial_port.begin(), serial_port.end());
  // Index 1 is the first UUID byte, because index 0 holds the 0x1C header.
  full[1] = 0x71;  // no longer on the base UUID: kept as sent
  std::array<std::uint8_t, 16> own = serial_port;
  own[0] = 0x71;
  EXPECT_EQ(ParseDataElement(full)->Uuid128(), own);
  EXPECT_FALSE(ParseDataElement(Bytes{0x09, 0x11, 0x01})->Uuid128().has_value());
}

// Worked example: the five bytes C O M 0x00 x give "COM", and a zero-length text gives an empty
// string. A URL element, type 8 from header 0x45, gives no text.
TEST(DataElementValueTest, TextEndsAtItsFirstNul) {
  EXPECT_EQ(ParseDataElement(Bytes{0x25, 0x05, 'C', 'O', 'M', 0x00, 'x'})->Text(), "COM");
  EXPECT_EQ(ParseDataElement(Bytes{0x25, 0x00})->Text(), "");
  EXPECT_FALSE(ParseDataElement(Bytes{0x45, 0x01, 'u'})->Text().has_value());
}

}  // namespace
}  // namespace vornik::bluez
