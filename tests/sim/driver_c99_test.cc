/*
 * Drives the scripted driver through its byte interface. Each test sends hex messages with the
 * fixture's Send, moves the virtual clock with AdvanceBy, and compares the driver's answers byte
 * for byte. The radio's behaviour comes from kTestScenario in the fixture, so the phone's 200 ms
 * name delay, 600 ms connect delay and 800 ms service delay decide how far the clock must move.
 * The tests cover start-up requests, inquiry, name and service queries, connection tests with and
 * without a PIN, malformed input, and messages split across reads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/driver_fixture.h"
#include "platform/param_name.h"

namespace vornik::sim::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh fixture, whose constructor starts the driver on the test scenario and
// opens its channel.
class DriverC99Test : public ::testing::Test, public DriverFixture {};

// Puts the phone's address bytes, kPhoneHex, between two hex fragments so that messages about the
// phone stay readable; with the default empty tail, the result ends in a space.
std::string Phone(std::string_view before, std::string_view after = "") {
  return std::string(before) + " " + kPhoneHex + " " + std::string(after);
}

TEST_F(DriverC99Test, AnswersTheStartUpRequests) {
  EXPECT_THAT(Send("00 04 00 04 10 09 00 00"),
              ElementsAre(Hex("03 ED 00 0C 0E 0A 01 09 10 00 21 7B A3 60 10 00")));
  EXPECT_THAT(Send("00 04 00 04 FC 0F 00 00"),
              ElementsAre(Hex("03 ED 00 0E 0E 0C 01 0F FC 00 52 65 76 20 31 0D 0A 00")));
  EXPECT_THAT(Send("00 04 00 04 10 03 00 00"),
              ElementsAre(Hex("03 ED 00 0E 0E 0C 01 03 10 00 FF FF 0F 00 08 08 00 00")));
  EXPECT_THAT(Send("00 13 00 10 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB"),
              ElementsAre(Hex("03 FF 00 11 01 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB")));
  EXPECT_THAT(Send("00 15 00 00"), ElementsAre(Hex("03 F6 00 01 00")));
  EXPECT_THAT(Send("00 0B 00 00"), ElementsAre(Hex("03 EE 00 01 00")));
}

TEST_F(DriverC99Test, LocalNameIsReadPaddedAndChangedThroughHci) {
  const std::vector<Bytes> read = Send("00 04 00 04 0C 14 00 00");
  ASSERT_EQ(read.size(), 1u);
  // The reply has a fixed length whatever the name's length, so the name field is padded; only its
  // first 16 bytes are compared.
  ASSERT_EQ(read[0].size(), 4u + 2 + 4 + 248);
  EXPECT_EQ(Bytes(read[0].begin(), read[0].begin() + 16),
            Hex("03 ED 00 FE 0E FC 01 14 0C 00 4B 6F 6C 76 6F 00"));

  // Once the name is set through an HCI command, the next read returns it at bytes 10 to 12.
  EXPECT_THAT(Send("00 04 00 07 0C 13 00 03 50 43 00"),
              ElementsAre(Hex("03 ED 00 06 0E 04 01 13 0C 00")));
  const std::vector<Bytes> again = Send("00 04 00 04 0C 14 00 00");
  EXPECT_EQ(Bytes(again.at(0).begin() + 10, again.at(0).begin() + 13), Hex("50 43 00"));
}

TEST_F(DriverC99Test, AnswersAQueryForAnUnsupportedProfileWithItsUuid) {
  EXPECT_THAT(Send("00 13 00 10 00 00 12 34 00 00 10 00 80 00 00 80 5F 9B 34 FB"),
              ElementsAre(Hex("03 FF 00 11 00 00 00 12 34 00 00 10 00 80 00 00 80 5F 9B 34 FB")));
}

TEST_F(DriverC99Test, InquiryReportsTheDevicesInRangeInBatchesAndCompletesAfterItsLength) {
  EXPECT_THAT(Send("00 04 00 09 04 01 00 05 33 8B 9E 07 00"),
              ElementsAre(Hex("03 ED 00 06 0F 04 00 01 01 04")));
  // The phone answers inquiry after 300 ms, but it is reported with the batch that falls due at
  // 500 ms, so nothing comes at 499 ms.
  EXPECT_THAT(AdvanceBy(499), IsEmpty());
  EXPECT_THAT(AdvanceBy(1), ElementsAre(Hex("03 ED 00 11 02 0F 01 56 34 12 3A 0A 00 01 00 00 "
                                            "04 02 52 34 12")));
  // A second inquiry while one runs is refused by the controller.
  EXPECT_THAT(Send("00 04 00 09 04 01 00 05 33 8B 9E 07 00"),
              ElementsAre(Hex("03 ED 00 06 0F 04 0C 01 01 04")));
  // The device at 600 ms is not in range yet; the one at 1400 ms comes with the 1500 ms batch.
  EXPECT_THAT(AdvanceBy(1000), ElementsAre(Hex("03 ED 00 11 02 0F 01 1A D7 90 24 0B 00 01 00 00 "
                                               "00 01 00 21 13")));
  // Inquiry_Length 7 is 7 × 1.28 s.
  EXPECT_THAT(AdvanceBy(8960 - 1500 - 1), IsEmpty());
  // 7 × 1280 = 8960 ms from the start. 500 + 1000 ms have already passed, so advancing by 8960 -
  // 1500 - 1 stops 1 ms short, and the next millisecond brings the completion.
  EXPECT_THAT(AdvanceBy(1), ElementsAre(Hex("03 ED 00 03 01 01 00")));
}

TEST_F(DriverC99Test, RemoteNameRequestAnswersWithTheNameOrAPageTimeout) {
  EXPECT_THAT(Send(Phone("00 04 00 0E 04 19 00 0A", "01 00 00 00")),
              ElementsAre(Hex("03 ED 00 06 0F 04 00 01 19 04")));
  // The name arrives exactly at the phone's 200 ms name delay. The reply has a fixed length of 4 +
  // 2 + 255 bytes, and only its first 23 are compared.
  const std::vector<Bytes> named = AdvanceBy(200);
  ASSERT_EQ(named.size(), 1u);
  ASSERT_EQ(named[0].size(), 4u + 2 + 255);
  EXPECT_EQ(Bytes(named[0].begin(), named[0].begin() + 23),
            Hex(Phone("03 ED 01 01 07 FF 00", "48 61 6E 64 79 00 00 00 00 00")));

  // An address that is not in the scenario never answers, so the request fails only when the page
  // timeout runs out at 5120 ms.
  Send("00 04 00 0E 04 19 00 0A 01 02 03 04 05 06 01 00 00 00");
  EXPECT_THAT(AdvanceBy(5119), IsEmpty());
  const std::vector<Bytes> failed = AdvanceBy(1);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(Bytes(failed[0].begin(), failed[0].begin() + 13),
            Hex("03 ED 01 01 07 FF 04 01 02 03 04 05 06"));
}

TEST_F(DriverC99Test, ServiceQueryReportsEveryServiceTypeThenCompletes) {
  EXPECT_THAT(Send(Phone("00 14 00 17", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01")),
              ElementsAre(Hex("03 EE 00 01 01")));
  EXPECT_THAT(AdvanceBy(799), IsEmpty());
  const std::vector<Bytes> answers = AdvanceBy(1);
  // One reply to the name request, one for each of the phone's five scenario services, then two
  // closing messages; all of them come at once when the 800 ms service delay ends.
  ASSERT_EQ(answers.size(), 1u + 5 + 1 + 1);
  // The request's last byte asked for the name too.
  EXPECT_EQ(OpcodeOf(answers[0]), 1005);
  EXPECT_EQ(answers[0][4], 0x07);
  EXPECT_EQ(answers[1], Hex(Phone("04 00 00 29 00 01 00 01",
                                  "00 00 11 01 00 00 10 00 80 00 00 80 "
                                  "5F 9B 34 FB 00 03 00 01 00 04 43 4F 4D 00 00 00 00 00 02")));
  EXPECT_EQ(Bytes(answers[2].end() - 1, answers[2].end()), Hex("01"));
  EXPECT_EQ(Bytes(answers[3].end() - 5, answers[3].end()), Hex("09 00 00 00 03"));
  EXPECT_EQ(answers[4],
            Hex(Phone("04 00 00 38 00 01 00 03",
                      "00 00 11 26 00 00 10 00 80 00 00 80 5F 9B 34 FB "
                      "00 00 00 02 00 06 50 72 69 6E 74 00 00 00 00 00 10 01 10 03 10 05 "
                      "00 02 78 00 00 00 00 00")));
  EXPECT_EQ(Bytes(answers[5].end() - 13, answers[5].end()),
            Hex("10 07 00 00 00 03 49 44 00 00 00 00 00"));
  EXPECT_EQ(answers[6], Hex(Phone("04 01 00 0C 00 00 00 00", "00 00")));
  EXPECT_EQ(answers[7], Hex("03 EE 00 01 00"));
}

TEST_F(DriverC99Test, ServiceQueryEndsWithTheScriptedStatusOrBusy) {
  // The first query goes to 00-0B-24-90-D7-1A, written in reversed byte order like kPhoneHex,
  // whose scenario gives SDP status 4. It is still running when the phone query arrives, and that
  // query is answered at once.
  Send("00 14 00 17 1A D7 90 24 0B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_THAT(Send(Phone("00 14 00 17", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")),
              ElementsAre(Hex(Phone("04 01 00 0C 00 00 00 00", "00 0C"))));
  EXPECT_THAT(AdvanceBy(800), ElementsAre(Hex("04 01 00 0C 00 00 00 00 1A D7 90 24 0B 00 00 04"),
                                          Hex("03 EE 00 01 00")));
}

TEST_F(DriverC99Test, RfcommTestConnectsAndClosesOnRequest) {
  const std::string connect = Phone("00 0C 00 11 00 03 02", "00 00 01 00 00 00 01 00");
  EXPECT_THAT(Send(connect), ElementsAre(Hex("03 EE 00 01 01")));
  // The connection completes after the phone's 600 ms connect delay.
  EXPECT_THAT(AdvanceBy(600), ElementsAre(Hex(Phone("03 F8 00 06")), Hex("03 EE 00 01 00")));
  EXPECT_THAT(Send("00 0D 00 00"), ElementsAre(Hex("03 F9 00 00")));
  // Closing again, with nothing open, draws a different answer.
  EXPECT_THAT(Send("00 0D 00 00"), ElementsAre(Hex("03 EC 00 00")));
}

TEST_F(DriverC99Test, SecureTestAsksForThePinAndChecksIt) {
  const std::string secure_connect = Phone("00 0C 00 11 00 03 02", "00 00 01 00 00 00 01 01");
  EXPECT_THAT(Send(secure_connect), ElementsAre(Hex("03 EE 00 01 01"), Hex(Phone("03 F0 00 06"))));
  // The same PIN request is answered three ways in turn. The first two answers each end the test
  // with an error message and an idle stack. Only the third lets the connection complete after the
  // 600 ms connect delay.
  EXPECT_THAT(Send(Phone("00 06 00 18 01", "39 39 39 39 00 00 00 00 00 00 00 00 00 00 00 00 00")),
              ElementsAre(Hex(Phone("03 E9 00 08", "00 05")), Hex("03 EE 00 01 00")));

  Send(secure_connect);
  EXPECT_THAT(Send(Phone("00 06 00 18 00", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")),
              ElementsAre(Hex(Phone("03 E9 00 08", "00 06")), Hex("03 EE 00 01 00")));

  Send(secure_connect);
  EXPECT_THAT(Send(Phone("00 06 00 18 01", "31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00")),
              IsEmpty());
  EXPECT_THAT(AdvanceBy(600), ElementsAre(Hex(Phone("03 F8 00 06")), Hex("03 EE 00 01 00")));
  // Paired now: the next secure test needs no PIN.
  Send("00 0D 00 00");
  EXPECT_THAT(Send(secure_connect), ElementsAre(Hex("03 EE 00 01 01")));
}

TEST_F(DriverC99Test, L2capTestReportsTheChannelOrTheRefusal) {
  Send(Phone("00 01 00 10 10 01", "00 00 01 00 00 00 00 00"));
  EXPECT_THAT(AdvanceBy(600),
              ElementsAre(Hex(Phone("03 EB 00 08", "00 40")), Hex("03 EE 00 01 00")));
  // Closing the reported channel is answered at once.
  EXPECT_THAT(Send("00 03 00 02 00 40"), ElementsAre(Hex("03 EA 00 00")));

  // A second test that differs in one request byte ends with an error message instead of a
  // channel.
  Send(Phone("00 01 00 10 20 01", "00 00 01 00 00 00 00 00"));
  EXPECT_THAT(AdvanceBy(600),
              ElementsAre(Hex(Phone("03 E9 00 08", "01 00")), Hex("03 EE 00 01 00")));
}

// One refused message and the driver's exact answer to it.
struct Malformed {
  const char* input;
  const char* answer;
};

class MalformedInputTest : public ::testing::TestWithParam<Malformed>, public DriverFixture {};

TEST_P(MalformedInputTest, IsAnsweredWithTheDriverErrorAndTheDriverGoesOn) {
  EXPECT_THAT(Send(GetParam().input), ElementsAre(Hex(GetParam().answer)));
  // A valid request right after the refusal shows that the driver still parses input.
  EXPECT_THAT(Send("00 15 00 00"), ElementsAre(Hex("03 F6 00 01 00")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedInputTest,
    ::testing::Values(Malformed{"00 02 00 00", "03 FA 00 04 00 02 00 00"},
                      Malformed{"03 ED 00 01 00", "03 FA 00 04 03 ED 00 01"},
                      Malformed{"00 04 00 04 12 34 00 00", "03 FB 00 06 00 04 00 04 12 34"},
                      Malformed{"00 0B 00 01 00", "03 FC 00 04 00 0B 00 01"},
                      Malformed{"00 06 00 02 01 02", "03 FC 00 04 00 06 00 02"},
                      Malformed{"00 04 00 02 10 09", "03 FC 00 04 00 04 00 02"},
                      Malformed{"00 04 00 08 04 01 00 04 33 8B 9E 07", "03 FC 00 04 00 04 00 08"},
                      Malformed{"00 04 00 05 10 09 00 00 00", "03 FD 00 04 00 04 00 05"},
                      Malformed{"0F A0 0F D2 01 02 03", "03 FC 00 04 0F A0 0F D2"}),
    [](const auto& info) {
      // 11 characters are the first four bytes with their separators, for example "00 02 00 00".
      // All nine headers differ, which matters because test names must be unique.
      const std::string_view header = std::string_view(info.param.input).substr(0, 11);
      return "Header" + vornik::testing::ParamName(header);
    });

TEST_F(DriverC99Test, MessagesSplitAtEveryByteGetTheSameAnswers) {
  const Bytes stream = Hex("00 04 00 04 10 09 00 00 00 15 00 00 00 0B 00 00");
  // Send is bypassed here, so the output is cleared by hand. No AdvanceTo follows, so these
  // answers come from FromProgram alone.
  output.to_program.clear();
  // Feeding one byte per call makes the driver keep partial messages across reads.
  for (std::uint8_t byte : stream) driver->FromProgram(std::span(&byte, 1));
  EXPECT_THAT(output.to_program, ElementsAre(Hex("03 ED 00 0C 0E 0A 01 09 10 00 21 7B A3 60 10 00"),
                                             Hex("03 F6 00 01 00"), Hex("03 EE 00 01 00")));
}

TEST_F(DriverC99Test, ARefusedHeaderSplitOverTwoReadsIsShownWhole) {
  // A header split over two reads is still shown whole in the refusal.
  EXPECT_THAT(Send("0F A0"), IsEmpty());
  EXPECT_THAT(Send("FF FF 00 00"), ElementsAre(Hex("03 FC 00 04 0F A0 FF FF")));
}

}  // namespace
}  // namespace vornik::sim::testing
