/*
 * Tests ParseVcomStatus, which reads a driver status answer into a driver time and a list of
 * entries, and PortKey with PortNameOfKey, which map an entry to a one-byte key and back to a port
 * name. A hand-written golden byte table pins every field's offset independently of
 * VcomStatusBytes. The other tests use that builder to check round trips, answers shorter than the
 * head, and counts larger than the bytes hold.
 */
#include "connections/vcom_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "connections/vcom_status_bytes.h"

namespace vornik {
namespace {

using testing::VcomStatusBytes;

TEST(VcomStatusTest, ReadsEveryFieldOfAnEntryFromGoldenBytes) {
  const std::vector<std::uint8_t> answer = {
      0x01, 0x00, 0x00, 0x00,              // one entry
      0x10, 0x27, 0x00, 0x00,              // driver time 10000 ms
      0x00, 0x00,                          // COM
      0x05, 0x00,                          // port 5
      0x02, 0x00, 0x00, 0x00,              // connected
      0x00, 0x04, 0x00, 0x00,              // 1024 bytes received
      0x00, 0x01, 0x00, 0x00,              // 256 bytes sent
      0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB,  // AB-CD-EF-12-34-56
      0x02,                                // link info level
      0x00,                                // padding
      0xC8, 0x00,                          // link quality 200
      0x34, 0x12,                          // no signal strength
      0x01,                                // local adapter is master
      0x00, 0x00, 0x00};                   // padding
  const std::optional<VcomStatus> status = ParseVcomStatus(answer);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->driver_time, 10000u);
  ASSERT_EQ(status->entries.size(), 1u);
  const VcomStatusEntry expected{.port_kind = 0,
                                 .port_number = 5,
                                 .state = kVcomConnected,
                                 .bytes_received = 1024,
                                 .bytes_sent = 256,
                                 .address = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB},
                                 .link_info_level = 2,
                                 .link_quality = 200,
                                 .signal_strength = 0x1234,
                                 .flags = 1};
  // The whole entry is compared at once, so every field, including the padding-adjacent ones, must
  // land where the table puts it.
  EXPECT_EQ(status->entries[0], expected);
}

// An answer with no entries parses to an empty list, and sixty entries round-trip unchanged.
TEST(VcomStatusTest, EmptyTableAndSixtyPorts) {
  EXPECT_TRUE(ParseVcomStatus(VcomStatusBytes(7, {}))->entries.empty());
  std::vector<VcomStatusEntry> entries(60);
  for (std::uint16_t i = 0; i < 60; ++i) entries[i] = {.port_number = i, .state = 2, .bytes_sent = i};
  const std::optional<VcomStatus> status = ParseVcomStatus(VcomStatusBytes(7, entries));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->entries, entries);
}

TEST(VcomStatusTest, AnswerShorterThanItsHeadGivesNothing) {
  EXPECT_FALSE(ParseVcomStatus({}));
  // Seven bytes are one short of the eight-byte head, and both this and empty input give nullopt.
  EXPECT_FALSE(ParseVcomStatus(std::vector<std::uint8_t>{1, 0, 0, 0, 0x10, 0x27, 0}));
}

// The count claims 127, but after the cut the bytes hold one whole entry and 31 bytes of the
// second, so only the whole entry is read.
TEST(VcomStatusTest, CountClaimingMoreThanTheAnswerHoldsReadsOnlyWholeEntries) {
  std::vector<std::uint8_t> answer =
      VcomStatusBytes(5, {{.port_number = 3, .state = 1}, {.port_number = 4, .state = 2}}, 127);
  answer.resize(answer.size() - 1);  // the second entry is cut
  const std::optional<VcomStatus> status = ParseVcomStatus(answer);
  ASSERT_TRUE(status);
  ASSERT_EQ(status->entries.size(), 1u);
  EXPECT_EQ(status->entries[0].port_number, 3);

  // A count of 0xFFFFFFFF with no entry bytes still parses, to an empty list.
  const std::optional<VcomStatus> huge = ParseVcomStatus(VcomStatusBytes(5, {}, 0xFFFFFFFF));
  ASSERT_TRUE(huge);
  EXPECT_TRUE(huge->entries.empty());
}

struct KeyCase {
  std::uint16_t kind;
  std::uint16_t number;
  std::uint8_t key;
  const char* name;
};

class PortKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The key keeps the low seven bits of the number and sets 0x80 for LPT, so 0x0105 becomes COM5 and
// LPT 0x81 becomes LPT1.
TEST_P(PortKeyTest, KeyAndPortName) {
  const VcomStatusEntry entry{.port_kind = GetParam().kind, .port_number = GetParam().number};
  EXPECT_EQ(PortKey(entry), GetParam().key);
  EXPECT_EQ(PortNameOfKey(PortKey(entry)), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortKeyTest,
    ::testing::Values(KeyCase{0, 5, 0x05, "COM5"}, KeyCase{1, 1, 0x81, "LPT1"},
                      KeyCase{0, 127, 0x7F, "COM127"}, KeyCase{1, 0x81, 0x81, "LPT1"},
                      KeyCase{0, 0x0105, 0x05, "COM5"}),
    [](const auto& info) {
      return std::string(info.param.kind == 0 ? "com_" : "lpt_") + std::to_string(info.param.number);
    });

}  // namespace
}  // namespace vornik
