/*
 * Checks the SDP service-search-attribute request builder, the parser for its answers, and
 * SdpQuery, which strings requests and answers into one query. The builder and parser are fed
 * exact bytes. RunQuery drives a whole query, with a function standing in for the remote server
 * and Take deciding after each answer whether to send another request or finish. PiecewiseServer
 * gives well-formed answers cut at chosen sizes, while hand-built PDUs stand for errors, wrong
 * transactions and servers that never finish.
 */
#include "bluez/sdp_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bluez/device_records.h"
#include "bluez/piecewise_sdp_server.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SdpPduTest, RequestAsksForEveryAttributeOfEveryL2capRecord) {
  // The parameter length 0x000F is 5 search bytes, plus 2 limit bytes, plus 7 range bytes, plus 1
  // state byte.
  const Bytes first = ServiceSearchAttributeRequest({0x0001, 0x0100, 0x0280, {}});
  EXPECT_EQ(first, Join({
                       {0x06, 0x00, 0x01, 0x00, 0x0F},  // request, transaction 1, 15 bytes
                       {0x35, 0x03, 0x19, 0x01, 0x00},  // search: L2CAP
                       {0x02, 0x80},                    // at most 640 attribute bytes
                       {0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF},  // attributes 0x0000..0xFFFF
                       {0x00},                          // no continuation state
                   }));
  const Bytes state = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Bytes next = ServiceSearchAttributeRequest({0xBEEF, 0x0100, 0x0280, state});
  EXPECT_EQ(Bytes(next.begin(), next.begin() + 5), (Bytes{0x06, 0xBE, 0xEF, 0x00, 0x1F}));
  // Offset 19 is the 5-byte header plus the 5 + 2 + 7 parameter bytes, so it holds the state's
  // length, and the state fills the rest from offset 20; with 16 state bytes the parameter length
  // is 15 + 16 = 31 = 0x1F.
  EXPECT_EQ(next[19], 16);
  EXPECT_EQ(Bytes(next.begin() + 20, next.end()), state);
}

struct AnswerCase {
  const char* name;
  Bytes pdu;
  bool accepted;
};

class SdpAnswerTest : public testing::TestWithParam<AnswerCase> {};

// Every answer below is read as the answer to transaction 0x0007 with at most 4 attribute bytes.
TEST_P(SdpAnswerTest, AcceptsOnlyWellFormedAnswersToTheRequest) {
  EXPECT_EQ(ParseServiceSearchAttributeAnswer(GetParam().pdu, {0x0007, 0x0100, 4, {}}).has_value(),
            GetParam().accepted);
}

// Each answer has a 5-byte header (PDU id, transaction, parameter length), then a 2-byte list byte
// count, that many list bytes and a length-prefixed continuation state. "CountPastTheEnd" claims 3
// list bytes, which would swallow the 0x00 meant as the state length. "MoreBytesThanAskedFor"
// returns 5 bytes against the limit of 4. An error PDU (0x01) is accepted when it carries its
// 2-byte code.
INSTANTIATE_TEST_SUITE_P(
    Answers, SdpAnswerTest,
    testing::Values(
        AnswerCase{"Last", {0x07, 0x00, 0x07, 0x00, 0x05, 0x00, 0x02, 0x35, 0x00, 0x00}, true},
        AnswerCase{"Continued",
                   {0x07, 0x00, 0x07, 0x00, 0x06, 0x00, 0x02, 0x35, 0x00, 0x01, 0xAA}, true},
        AnswerCase{"Error", {0x01, 0x00, 0x07, 0x00, 0x02, 0x00, 0x03}, true},
        AnswerCase{"ErrorWithoutCode", {0x01, 0x00, 0x07, 0x00, 0x01, 0x00}, false},
        AnswerCase{"OtherTransaction", {0x07, 0x00, 0x08, 0x00, 0x05, 0x00, 0x02, 0x35, 0x00, 0x00},
                   false},
        AnswerCase{"OtherPdu", {0x05, 0x00, 0x07, 0x00, 0x05, 0x00, 0x02, 0x35, 0x00, 0x00}, false},
        AnswerCase{"ParametersLonger", {0x07, 0x00, 0x07, 0x00, 0x06, 0x00, 0x02, 0x35, 0x00, 0x00},
                   false},
        AnswerCase{"HeaderCut", {0x07, 0x00, 0x07, 0x00}, false},
        AnswerCase{"CountPastTheEnd", {0x07, 0x00, 0x07, 0x00, 0x05, 0x00, 0x03, 0x35, 0x00, 0x00},
                   false},
        AnswerCase{"MoreBytesThanAskedFor",
                   {0x07, 0x00, 0x07, 0x00, 0x08, 0x00, 0x05, 0x35, 0x03, 0x08, 0x00, 0x00, 0x00},
                   false},
        AnswerCase{"StateLongerThan16",
                   {0x07, 0x00, 0x07, 0x00, 0x16, 0x00, 0x02, 0x35, 0x00, 0x11,
                    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                   false},
        AnswerCase{"StateCut", {0x07, 0x00, 0x07, 0x00, 0x06, 0x00, 0x02, 0x35, 0x00, 0x02, 0xAA},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs a whole query against `answer`, which may also answer something else than the server.
SdpQueryResult RunQuery(const std::function<Bytes(const Bytes&)>& answer) {
  SdpQuery query;
  Bytes request = query.FirstRequest();
  for (;;) {
    // Take gives either the finished result or the next request to send, and the loop ends only on
    // a result.
    SdpQuery::Step step = query.Take(answer(request));
    if (auto* result = std::get_if<SdpQueryResult>(&step)) return std::move(*result);
    request = std::get<Bytes>(std::move(step));
  }
}

TEST(SdpQueryTest, SameRecordsHoweverTheServerCutsTheLists) {
  const Bytes lists = FiveDeviceRecords();
  for (std::size_t piece = 1; piece <= lists.size(); ++piece) {
    PiecewiseServer server(lists, piece);
    const SdpQueryResult result = RunQuery([&server](const Bytes& request) { return server.Answer(request); });
    ASSERT_EQ(result.status, 0) << "pieces of " << piece;
    ASSERT_EQ(result.records.size(), 5u) << "pieces of " << piece;
    EXPECT_EQ(result.records[0].name, "GPS Serial");
    EXPECT_EQ(result.records[2].notification_psm, 0x1005);
    EXPECT_EQ(result.records[4].description, "LPT-GW");
    // The number of answers is the ceiling of the lists' size over the piece size; 10 bytes in
    // pieces of 3 would take (10 + 2) / 3 = 4.
    EXPECT_EQ(static_cast<std::size_t>(server.answers()), (lists.size() + piece - 1) / piece);
  }
}

TEST(SdpQueryTest, EachRequestHasItsOwnTransaction) {
  PiecewiseServer server(FiveDeviceRecords(), 100);
  std::vector<int> transactions;
  RunQuery([&](const Bytes& request) {
    transactions.push_back(request[1] << 8 | request[2]);
    return server.Answer(request);
  });
  EXPECT_EQ(transactions, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SdpQueryTest, AnErrorAnswerMidwayEndsWithoutRecords) {
  PiecewiseServer server(FiveDeviceRecords(), 100);
  int answers = 0;
  const SdpQueryResult result = RunQuery([&](const Bytes& request) {
    // Two answers come from the server and the third is an error, so the records already gathered
    // must be dropped.
    if (++answers < 3) return server.Answer(request);
    return PiecewiseServer::Pdu(0x01, request, {0x00, 0x05});  // invalid continuation state
  });
  EXPECT_EQ(result.status, kSdpStatusErrorAnswer);
  EXPECT_TRUE(result.records.empty());
}

TEST(SdpQueryTest, ListsEndingTooEarlyAreRefused) {
  Bytes lists = FiveDeviceRecords();
  // Without its last byte, the joined lists are shorter than their own outer length says, so they
  // fail to parse.
  lists.pop_back();
  PiecewiseServer server(lists, 64);
  const SdpQueryResult result = RunQuery([&](const Bytes& request) { return server.Answer(request); });
  EXPECT_EQ(result.status, kSdpStatusMalformedAnswer);
  EXPECT_TRUE(result.records.empty());
}

TEST(SdpQueryTest, AnAnswerToAnotherTransactionIsRefused) {
  const SdpQueryResult result = RunQuery([](const Bytes& request) {
    Bytes other = request;
    other[2] ^= 0x01;
    return PiecewiseServer::Pdu(0x07, other, {0x00, 0x02, 0x35, 0x00, 0x00});
  });
  EXPECT_EQ(result.status, kSdpStatusMalformedAnswer);
}

TEST(SdpQueryTest, AServerThatNeverEndsIsLeft) {
  int empty = 0;
  const SdpQueryResult endless_empty = RunQuery([&](const Bytes& request) {
    ++empty;
    // Each answer has no list bytes but a 1-byte continuation state, so the query never ends by
    // itself and must give up after kMaxEmptyAnswers + 1 answers.
    return PiecewiseServer::Pdu(0x07, request, {0x00, 0x00, 0x01, 0x01});
  });
  EXPECT_EQ(endless_empty.status, kSdpStatusMalformedAnswer);
  EXPECT_EQ(empty, SdpQuery::kMaxEmptyAnswers + 1);

  std::size_t sent = 0;
  const SdpQueryResult endless_full = RunQuery([&](const Bytes& request) {
    Bytes parameters = {0x02, 0x80};
    // 640 (0x280) zero bytes fill the whole limit, and the trailing 0x01 0x01 is a 1-byte
    // continuation state asking for more.
    parameters.resize(2 + 0x280, 0x00);
    parameters.insert(parameters.end(), {0x01, 0x01});
    sent += 0x280;
    return PiecewiseServer::Pdu(0x07, request, parameters);
  });
  EXPECT_EQ(endless_full.status, kSdpStatusMalformedAnswer);
  EXPECT_GT(sent, SdpQuery::kMaxAttributeListsBytes);
  // The query stops at the first answer that takes the total past the limit, so at most one
  // answer's 640 bytes lie beyond it.
  EXPECT_LE(sent, SdpQuery::kMaxAttributeListsBytes + 0x280);
}

}  // namespace
}  // namespace vornik::bluez
