/*
 * Checks the exact bytes C99Sender writes to a TAsyncComm through FakeChannel; each message is a
 * four-byte header of opcode and payload length, followed by the payload. A table pairs each send
 * call with its bytes, and each case is judged by the one write it adds to the shared line. The
 * free helpers are checked on their own: InquiryLength against a table and, where long double is
 * 80-bit, against a stored factor; ClassOfDevice with parts that are not masked; and
 * IsHcrpSupportAnswer, which accepts only an exact answer.
 */
#include "link/c99_sender.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "link_fixture.h"

namespace vornik {
namespace {

using testing::Hex;

const BD_ADDR kAddress = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

struct SendCase {
  const char* name;
  std::function<void(C99Sender&)> send;
  std::vector<std::uint8_t> expected;
};

class C99SenderTest : public ::testing::Test {
 protected:
  std::vector<std::vector<std::uint8_t>> Writes() const { return fake_.line->Writes(); }

  testing::FakeChannel fake_;
  C99Sender sender_{fake_.channel};
};

TEST_F(C99SenderTest, EachOperationSendsItsDocumentedBytes) {
  // In Read_BD_ADDR, 00 04 is the opcode and 00 04 the length of a four-byte payload starting with
  // 0x1009 big-endian. The inquiry length byte is 07 for 10 s and 18 (24) for 32 s. A 20-character
  // PIN keeps only its first 16, A to P, before a zero. A refused PIN or a refused authorization
  // sends zeros, even for the PIN given or the always flag passed as true.
  const std::vector<SendCase> cases = {
      {"search finished", [](C99Sender& s) { s.SendSearchFinished(); }, Hex("00 0B 00 00")},
      {"startup", [](C99Sender& s) { s.SendStartup(); }, Hex("00 15 00 00")},
      {"Read_BD_ADDR", [](C99Sender& s) { s.SendHciCommand(0x1009); },
       Hex("00 04 00 04 10 09 00 00")},
      {"inquiry 10 s", [](C99Sender& s) { s.SendInquiry(); },
       Hex("00 04 00 09 04 01 00 05 33 8B 9E 07 00")},
      {"inquiry 32 s",
       [](C99Sender& s) {
         s.SetInquiryDuration(32);
         s.SendInquiry();
       },
       Hex("00 04 00 09 04 01 00 05 33 8B 9E 18 00")},
      {"remote name request", [](C99Sender& s) { s.SendRemoteNameRequest(kAddress, 0x01, 0x02); },
       Hex("00 04 00 0E 04 19 00 0A 11 22 33 44 55 66 01 02 00 00")},
      {"local name PC", [](C99Sender& s) { s.SendChangeLocalName("PC"); },
       Hex("00 04 00 07 0C 13 00 03 50 43 00")},
      {"empty local name", [](C99Sender& s) { s.SendChangeLocalName(""); },
       Hex("00 04 00 05 0C 13 00 01 00")},
      {"HCRP query", [](C99Sender& s) { s.SendQueryHcrp(); },
       Hex("00 13 00 10 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB")},
      {"class of device", [](C99Sender& s) { s.WriteClassOfDevice(1, 3, 16); },
       Hex("00 16 00 03 0C 01 02")},
      {"PIN refused", [](C99Sender& s) { s.SendPinReply(false, kAddress, "1234"); },
       Hex("00 06 00 18 00 11 22 33 44 55 66 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
      {"PIN given", [](C99Sender& s) { s.SendPinReply(true, kAddress, "1234"); },
       Hex("00 06 00 18 01 11 22 33 44 55 66 31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00")},
      {"PIN of 20 characters",
       [](C99Sender& s) { s.SendPinReply(true, kAddress, "ABCDEFGHIJKLMNOPQRST"); },
       Hex("00 06 00 18 01 11 22 33 44 55 66 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 00")},
      {"authorization always",
       [](C99Sender& s) { s.SendAuthorizationReply(kAddress, true, true, 0x1234); },
       Hex("00 07 00 0A 11 22 33 44 55 66 01 01 12 34")},
      {"authorization refused drops always",
       [](C99Sender& s) { s.SendAuthorizationReply(kAddress, false, true, 0xBEEF); },
       Hex("00 07 00 0A 11 22 33 44 55 66 00 00 BE EF")},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sender per case, so the inquiry duration set in one case does not carry over to the
    // next.
    C99Sender sender(fake_.channel);
    const std::size_t before = Writes().size();
    c.send(sender);
    const auto writes = Writes();
    // Each operation must add exactly one write.
    ASSERT_EQ(writes.size(), before + 1);
    EXPECT_EQ(writes.back(), c.expected);
  }
}

TEST_F(C99SenderTest, WriteClassOfDeviceReturnsTheBytesItSent) {
  const auto cod = sender_.WriteClassOfDevice(1, 3, 16);
  EXPECT_EQ(std::vector<std::uint8_t>(cod.begin(), cod.end()), Hex("0C 01 02"));
}

TEST_F(C99SenderTest, OverlongLocalNameIsCutToFitTheMessage) {
  // 300 characters are cut so the whole message is 256 bytes, 4 of header and 252 of payload,
  // still ending in a zero.
  sender_.SendChangeLocalName(std::string(300, 'x'));
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].size(), 256u);
  EXPECT_EQ(writes[0].back(), 0);
  EXPECT_EQ(ReadBe16(&writes[0][2]), 252);
}

TEST_F(C99SenderTest, WithoutChannelTheMessageIsDropped) {
  // A null channel: SendStartup must drop the message without showing an error box.
  const std::unique_ptr<TAsyncComm> none;
  C99Sender sender(none);
  sender.SendStartup();
  EXPECT_TRUE(fake_.ui.boxes.empty());
}

TEST(InquiryLengthTest, MatchesTheTableOfDurations) {
  // Seconds paired with the expected length byte, e.g. 10 s gives 7 and 32 s gives 24, as the
  // inquiry rows above send.
  const std::vector<std::pair<int, int>> table = {{1, 1},   {2, 1},   {5, 3},   {10, 7},
                                                  {20, 15}, {30, 23}, {32, 24}, {40, 31}};
  for (const auto& [seconds, length] : table) {
    EXPECT_EQ(InquiryLength(static_cast<std::uint8_t>(seconds)), length) << seconds << " s";
  }
}

#if LDBL_MANT_DIG == 64
// Where long double is the 80-bit extended format, the stored factor itself can be checked
// against every duration a byte can hold.
TEST(InquiryLengthTest, AgreesWithTheExtendedPrecisionFactor) {
  // The ten stored bytes are copied straight into the long double, which has this layout only when
  // LDBL_MANT_DIG is 64.
  const unsigned char stored[10] = {0xD4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC7, 0xFE, 0x3F};
  long double factor = 0;
  std::memcpy(&factor, stored, sizeof stored);
  for (int seconds = 0; seconds <= 255; ++seconds) {
    const long double product = std::trunc(seconds * factor);
    // A product that truncates to 0 becomes 1, so both 0 s and 1 s give length 1.
    const int expected = product == 0 ? 1 : static_cast<int>(product);
    EXPECT_EQ(InquiryLength(static_cast<std::uint8_t>(seconds)), expected) << seconds << " s";
  }
}
#endif

TEST(ClassOfDeviceTest, PartsAreNotMasked) {
  // A major class of 0x20 lies beyond its five bits: unmasked it reaches the service bits.
  const auto cod = ClassOfDevice(0x20, 0x01, 0x0);
  EXPECT_EQ(std::vector<std::uint8_t>(cod.begin(), cod.end()), Hex("04 20 00"));
  // A minor class of 0x40 spills into the next byte and gives 00 01 00, because it is not cut to
  // its field.
  const auto minor = ClassOfDevice(0x00, 0x40, 0x0);
  EXPECT_EQ(std::vector<std::uint8_t>(minor.begin(), minor.end()), Hex("00 01 00"));
}

TEST(HcrpSupportTest, OnlyAnExactConfirmationCounts) {
  // The variants below each change one thing, the flag, one UUID byte or the length, and each must
  // make the answer not count.
  const auto confirmed = Hex("01 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB");
  auto flag_zero = confirmed;
  flag_zero[0] = 0;
  auto other_uuid = confirmed;
  other_uuid[4] = 0x26;
  auto longer = confirmed;
  longer.push_back(0);
  const std::vector<std::uint8_t> shorter(confirmed.begin(), confirmed.end() - 1);

  EXPECT_TRUE(IsHcrpSupportAnswer(confirmed));
  EXPECT_FALSE(IsHcrpSupportAnswer(flag_zero));
  EXPECT_FALSE(IsHcrpSupportAnswer(other_uuid));
  EXPECT_FALSE(IsHcrpSupportAnswer(longer));
  EXPECT_FALSE(IsHcrpSupportAnswer(shorter));
}

}  // namespace
}  // namespace vornik
