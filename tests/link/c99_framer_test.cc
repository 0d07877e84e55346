/*
 * Tests C99Framer, which cuts a byte stream into messages. Each message is a four-byte header
 * holding a big-endian opcode and payload length, followed by that many payload bytes. Take
 * consumes what it can and hands back a complete message once the payload is in, and NeedToRead
 * says how many bytes the next step wants. A header declaring too large a length leaves the framer
 * refused, and after that it takes nothing. FeedAll drives the framer the way a reader loop would,
 * and the tests split one stream at every point to show the messages do not depend on how the
 * bytes arrive.
 */
#include "link/c99_framer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "hex_bytes.h"

namespace vornik {
namespace {

using testing::Hex;
using Messages = std::vector<std::vector<std::uint8_t>>;

std::vector<std::uint8_t> Message(std::uint16_t opcode, std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> bytes(kC99HeaderSize);
  WriteBe16(bytes.data(), opcode);
  WriteBe16(bytes.data() + 2, static_cast<std::uint16_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

std::vector<std::uint8_t> Filled(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// Feeds `bytes` and collects the messages it completes, each as exactly header + payload.
void FeedAll(C99Framer& framer, std::span<const std::uint8_t> bytes, Messages& out) {
  while (!bytes.empty() && !framer.Refused()) {
    C99Framer::Step step = framer.Take(bytes);
    // While not refused, every step must take at least one byte, or this loop would never end.
    ASSERT_GT(step.taken, 0u);
    bytes = bytes.subspan(step.taken);
    if (step.message) {
      const C99Header header = ReadC99Header(step.message.get());
      // Copies the header plus the declared payload, which is all the message buffer is known to
      // hold.
      out.emplace_back(step.message.get(), step.message.get() + kC99HeaderSize + header.length);
    }
  }
}

TEST(C99FramerTest, EverySplitOfTheStreamGivesTheSameMessages) {
  const Messages expected = {Message(1005, Hex("0E 04 01 09 10 00")), Message(14, {}),
                             Message(1014, {0x01}), Message(1024, Filled(300)), Message(11, {})};
  std::vector<std::uint8_t> stream;
  for (const auto& message : expected) stream.insert(stream.end(), message.begin(), message.end());

  // split runs up to the full size inclusive, so all the bytes in one part and none in the other
  // is covered too.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    C99Framer framer;
    Messages got;
    FeedAll(framer, std::span(stream).first(split), got);
    FeedAll(framer, std::span(stream).subspan(split), got);
    EXPECT_EQ(got, expected) << "split at " << split;
    // After the last message the framer is back to waiting for a four-byte header.
    EXPECT_TRUE(framer.ExpectHeader());
    EXPECT_EQ(framer.NeedToRead(), kC99HeaderSize);
  }
}

TEST(C99FramerTest, ByteByByteGivesTheSameMessages) {
  const Messages expected = {Message(1006, {0x00}), Message(1502, Filled(40)), Message(21, {})};
  C99Framer framer;
  Messages got;
  for (const auto& message : expected) {
    for (const std::uint8_t byte : message) FeedAll(framer, std::span(&byte, 1), got);
  }
  EXPECT_EQ(got, expected);
}

TEST(C99FramerTest, AsksForTheHeaderThenExactlyThePayload) {
  C99Framer framer;
  EXPECT_EQ(framer.NeedToRead(), 4u);
  const auto header = Hex("03 ED 00 06");
  const C99Framer::Step step = framer.Take(header);
  EXPECT_EQ(step.taken, 4u);
  EXPECT_FALSE(step.message);
  EXPECT_FALSE(framer.ExpectHeader());
  // The header's length 00 06 makes the next step want exactly six payload bytes.
  EXPECT_EQ(framer.NeedToRead(), 6u);
}

TEST(C99FramerTest, EmptyMessageIsCompleteWithItsHeader) {
  C99Framer framer;
  const auto bytes = Hex("00 0E 00 00");
  const C99Framer::Step step = framer.Take(bytes);
  ASSERT_TRUE(step.message);
  EXPECT_EQ(ReadC99Header(step.message.get()).opcode, 14);
  EXPECT_EQ(framer.NeedToRead(), 4u);
}

TEST(C99FramerTest, LargestPayloadIsAccepted) {
  // MAX_LEN_READ_DATA - 1 payload bytes are accepted; one more is refused in the next test.
  const auto message = Message(1024, Filled(MAX_LEN_READ_DATA - 1));
  C99Framer framer;
  Messages got;
  FeedAll(framer, message, got);
  EXPECT_FALSE(framer.Refused());
  EXPECT_EQ(got, Messages{message});
}

TEST(C99FramerTest, OversizedHeaderIsRefusedAndNothingMoreIsTaken) {
  auto stream = Message(1024, Filled(MAX_LEN_READ_DATA));
  const auto next = Message(11, {});
  stream.insert(stream.end(), next.begin(), next.end());

  C99Framer framer;
  const C99Framer::Step step = framer.Take(stream);
  // Only the header is taken: the oversized payload and the message after it stay unread, and
  // NeedToRead drops to 0.
  EXPECT_EQ(step.taken, 4u);
  EXPECT_FALSE(step.message);
  EXPECT_TRUE(framer.Refused());
  EXPECT_EQ(framer.NeedToRead(), 0u);
  EXPECT_EQ(framer.Take(std::span(stream).subspan(4)).taken, 0u);
}

}  // namespace
}  // namespace vornik
