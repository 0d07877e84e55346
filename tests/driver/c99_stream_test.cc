/*
 * Checks that C99Stream cuts a byte stream into the same whole messages however the bytes arrive.
 * Cut feeds a span to Take until the span is used up and collects each finished message. The tests
 * compare every two-part split, and byte-by-byte feeding, with one whole feed. The last test
 * checks that a header announcing too long a payload is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/c99_wire.h"
#include "link/hex_bytes.h"

namespace vornik::driver {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::vornik::testing::Hex;

// Start-up (21, no payload), a PIN reply (6, 24 bytes), Read_Local_Name (4, 4 bytes).
const Bytes kStream = Hex(
    "00 15 00 00 "
    "00 06 00 18 01 56 34 12 3A 0A 00 31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 04 00 04 0C 14 00 00");

// The loop ends only if each Take call consumes at least one byte of a non-empty span. The stream
// object carries a half-read header or payload from one call of Cut to the next.
std::vector<Bytes> Cut(std::span<const std::uint8_t> bytes, C99Stream& stream) {
  std::vector<Bytes> messages;
  while (!bytes.empty()) {
    C99Stream::Step step = stream.Take(bytes);
    bytes = bytes.subspan(step.taken);
    if (step.message) messages.push_back(*step.message);
  }
  return messages;
}

TEST(C99StreamTest, GivesTheSameMessagesForEverySplitOfTheStream) {
  // The split runs from 0 to the full size inclusive, so an empty first part and an empty second
  // part are both covered. One stream serves both parts, so a message cut in two must be joined
  // again.
  for (std::size_t split = 0; split <= kStream.size(); ++split) {
    C99Stream stream;
    std::vector<Bytes> messages = Cut(std::span(kStream).first(split), stream);
    for (Bytes& message : Cut(std::span(kStream).subspan(split), stream)) {
      messages.push_back(std::move(message));
    }
    ASSERT_EQ(messages.size(), 3u) << "split at " << split;
    EXPECT_EQ(messages[0], Hex("00 15 00 00"));
    // The PIN reply is its 4-byte header plus the 24 payload bytes announced in it, 28 in all.
    EXPECT_EQ(messages[1].size(), 28u);
    EXPECT_EQ(messages[2], Hex("00 04 00 04 0C 14 00 00"));
  }
}

TEST(C99StreamTest, ByteByByteIsTheSameAsAllAtOnce) {
  C99Stream whole;
  C99Stream single;
  std::vector<Bytes> by_byte;
  for (std::uint8_t byte : kStream) {
    for (Bytes& message : Cut(std::span(&byte, 1), single)) by_byte.push_back(std::move(message));
  }
  EXPECT_EQ(by_byte, Cut(kStream, whole));
}

TEST(C99StreamTest, RefusesAHeaderAnnouncing4050BytesOrMore) {
  C99Stream stream;
  const Bytes longest = Hex("00 04 0F D1");  // 4049: still taken
  C99Stream::Step step = stream.Take(longest);
  EXPECT_FALSE(step.refused);
  C99Stream fresh;
  // 0x0FD2 is 4050, the first refused length. Only the four header bytes are taken and handed back
  // in refused. The two payload bytes stay with the caller and no message comes out.
  step = fresh.Take(Hex("00 04 0F D2 01 02"));
  EXPECT_EQ(step.taken, 4u);
  ASSERT_TRUE(step.refused);
  EXPECT_EQ(*step.refused, Hex("00 04 0F D2"));
  EXPECT_FALSE(step.message);
}

}  // namespace
}  // namespace vornik::driver
