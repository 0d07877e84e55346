/*
 * Checks the wire format of device-control messages as the shown bytes lay it out. A request is a
 * 4-byte code, a 4-byte input length and a 4-byte output capacity, each little-endian, followed by
 * the input. A reply is a 4-byte error and a 4-byte output length, followed by the output. The
 * header decoders take exactly one header's bytes and refuse lengths above their limits; the reply
 * decoder also refuses output beyond the capacity it is given.
 */
#include "platform/device_control_wire.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DeviceControlWireTest, RequestBytes) {
  // Little-endian throughout: 0x00222004 becomes 04 20 22 00, the input length 2 becomes 02 00 00
  // 00, the capacity 0x1000 becomes 00 10 00 00, and the two input bytes come last.
  EXPECT_EQ(
      EncodeDeviceControlRequest(0x00222004, Bytes{0xAB, 0xCD}, 0x1000),
      (Bytes{0x04, 0x20, 0x22, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0xAB, 0xCD}));
  EXPECT_EQ(EncodeDeviceControlRequest(0xFFFFFFFF, {}, 0),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DeviceControlWireTest, ReplyBytes) {
  EXPECT_EQ(EncodeDeviceControlReply({kErrorSuccess, {0x01, 0x02, 0x03}}),
            (Bytes{0, 0, 0, 0, 0x03, 0, 0, 0, 0x01, 0x02, 0x03}));
  // kErrorGenFailure is encoded as 31 in the first byte, with a zero output length.
  EXPECT_EQ(EncodeDeviceControlReply({kErrorGenFailure, {}}), (Bytes{31, 0, 0, 0, 0, 0, 0, 0}));
}

struct RequestHeaderCase {
  const char* what;
  Bytes bytes;
  std::optional<DeviceControlRequestHeader> expected;
};

TEST(DeviceControlWireTest, RequestHeaderDecoding) {
  // The bytes 00 00 10 00 read as 0x100000, so kDeviceControlMaxLength is that value and is still
  // accepted; 01 00 10 00, one more, is refused. A header must be exactly 12 bytes: 11 or 13 bytes
  // are refused.
  const RequestHeaderCase cases[] = {
      {"plain", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, DeviceControlRequestHeader{1, 2, 3}},
      {"largest lengths",
       {7, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x10, 0},
       DeviceControlRequestHeader{7, kDeviceControlMaxLength, kDeviceControlMaxLength}},
      {"input too long", {7, 0, 0, 0, 1, 0, 0x10, 0, 0, 0, 0, 0}, std::nullopt},
      {"capacity too large", {7, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
      {"short", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0}, std::nullopt},
      {"long", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const RequestHeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<DeviceControlRequestHeader> got = DecodeDeviceControlRequestHeader(c.bytes);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->code, c.expected->code);
    EXPECT_EQ(got->input_length, c.expected->input_length);
    EXPECT_EQ(got->output_capacity, c.expected->output_capacity);
  }
}

struct ReplyHeaderCase {
  const char* what;
  Bytes bytes;
  std::uint32_t capacity;
  std::optional<DeviceControlReplyHeader> expected;
};

TEST(DeviceControlWireTest, ReplyHeaderDecoding) {
  // The same output length is accepted or refused depending on the capacity: 4 fits a capacity of
  // 4, 5 does not, and 0xFFFFFFFF is refused even with 4096. Bytes 0x15 0x04 decode as 0x415, low
  // byte first, and a 7-byte header is refused.
  const ReplyHeaderCase cases[] = {
      {"output fills the capacity", {0, 0, 0, 0, 4, 0, 0, 0}, 4, DeviceControlReplyHeader{0, 4}},
      {"error without output", {1, 0, 0, 0, 0, 0, 0, 0}, 0, DeviceControlReplyHeader{1, 0}},
      {"error code bytes in order",
       {0x15, 0x04, 0, 0, 0, 0, 0, 0},
       0,
       DeviceControlReplyHeader{0x415, 0}},
      {"output beyond the capacity", {0, 0, 0, 0, 5, 0, 0, 0}, 4, std::nullopt},
      {"huge output", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 4096, std::nullopt},
      {"short", {0, 0, 0, 0, 0, 0, 0}, 4, std::nullopt},
  };
  for (const ReplyHeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<DeviceControlReplyHeader> got =
        DecodeDeviceControlReplyHeader(c.bytes, c.capacity);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->error, c.expected->error);
    EXPECT_EQ(got->output_length, c.expected->output_length);
  }
}

TEST(DeviceControlWireTest, EncodedRequestHeaderDecodesBack) {
  const Bytes encoded = EncodeDeviceControlRequest(0x80002018, Bytes(5, 0x55), 300);
  const std::optional<DeviceControlRequestHeader> header =
      DecodeDeviceControlRequestHeader(std::span(encoded).first(kDeviceControlRequestHeaderSize));
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->code, 0x80002018u);
  EXPECT_EQ(header->input_length, 5u);
  EXPECT_EQ(header->output_capacity, 300u);
}

}  // namespace
}  // namespace vornik
