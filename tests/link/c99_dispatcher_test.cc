/*
 * Checks TlIncomingData, which takes one complete message buffer and calls methods on a
 * RecordingHandlers, each call recorded as text. Each case gives the message in hex, as a two-byte
 * opcode, a two-byte payload length and the payload, together with the calls expected, or none
 * when the message must be dropped. The tests cover routing by opcode, connection-test messages
 * that only count while test_window_visible is set, and payloads too short for their layout. For
 * the 03 ED opcode they also cover routing by HCI event code and, for Command Complete, by the
 * command it answers.
 */
#include "link/c99_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "recording_handlers.h"

namespace vornik {
namespace {

using testing::Hex;
using testing::RecordingHandlers;

// The message as the reader delivers it: a buffer of exactly its bytes.
C99Buffer Buffer(const std::vector<std::uint8_t>& bytes) {
  // Sized to the message alone, so a short payload gets no spare bytes to read from.
  auto buffer = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  return buffer;
}

struct RouteCase {
  const char* message;
  std::vector<std::string> calls;  // empty: no handler runs
  // Connection-test messages are only passed on when this is true.
  bool test_window_visible = false;
};

void ExpectRoutes(const std::vector<RouteCase>& cases) {
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.message);
    RecordingHandlers handlers;
    // Fresh handlers per case, so recorded calls never add up across cases.
    handlers.test_window_visible = c.test_window_visible;
    TlIncomingData(Buffer(Hex(c.message)), handlers);
    EXPECT_EQ(handlers.calls, c.calls);
  }
}

// test_window_visible stays false here, so 03 E9 is dropped although RoutesByOpcode routes it; 03
// F6 with a two-byte payload is dropped while a one-byte one sets stack activity.
TEST(TlIncomingDataTest, DocumentedExamples) {
  ExpectRoutes({
      {"00 0E 00 00", {}},
      {"03 F6 00 01 01", {"SetStackActivity(1)"}},
      {"03 F6 00 02 01 00", {}},
      {"03 EE 00 01 00", {"SetStackActivity(0)"}},
      {"03 FF 00 10 01 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34", {}},
      {"03 E9 00 08 11 22 33 44 55 66 00 05", {}},
      {"03 ED 00 0C 0E 0A 01 09 10 01 11 22 33 44 55 66", {}},
      {"03 ED 00 07 0E 05 01 03 10 00 20", {"SetRoleSwitchCapable(1)"}},
      {"03 ED 00 07 0E 05 01 03 10 00 DF", {"SetRoleSwitchCapable(0)"}},
  });
}

// 03 F1 passes 258 from its last two bytes read big-endian, 0x0102; 03 FF counts only with flag 01
// and exactly 0x11 payload bytes, while flag 00 or one extra byte drops it.
TEST(TlIncomingDataTest, RoutesByOpcode) {
  ExpectRoutes({
      {"03 E9 00 08 11 22 33 44 55 66 00 05",
       {"HandleTestMessage(03 E9 00 08 11 22 33 44 55 66 00 05)"},
       true},
      {"03 EA 00 00", {"HandleTestMessage(03 EA 00 00)"}, true},
      {"03 EB 00 08 11 22 33 44 55 66 00 40",
       {"HandleTestMessage(03 EB 00 08 11 22 33 44 55 66 00 40)"},
       true},
      {"03 EC 00 00", {"HandleTestMessage(03 EC 00 00)"}, true},
      {"03 F8 00 06 11 22 33 44 55 66", {"HandleTestMessage(03 F8 00 06 11 22 33 44 55 66)"}, true},
      {"03 F9 00 00", {"HandleTestMessage(03 F9 00 00)"}, true},
      {"03 EE 00 03 07 00 00", {"SetStackActivity(1)"}},
      {"03 F0 00 06 11 22 33 44 55 66", {"RaisePinRequest(11 22 33 44 55 66)"}},
      {"03 F1 00 08 11 22 33 44 55 66 01 02", {"RaiseAuthorizationRequest(11 22 33 44 55 66,258)"}},
      {"03 F7 00 08 00 07 11 22 33 44 55 66", {"ShowDriverMessage(7,11 22 33 44 55 66)"}},
      {"03 FF 00 11 01 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB", {"SetHcrpSupported()"}},
      {"03 FF 00 11 00 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB", {}},
      {"03 FF 00 12 01 00 00 11 25 00 00 10 00 80 00 00 80 5F 9B 34 FB 00", {}},
      {"04 00 00 02 AB CD", {"DispatchResponse(04 00 00 02 AB CD)"}},
      {"04 01 00 00", {"DispatchResponse(04 01 00 00)"}},
  });
}

// The trailing numbers are the opcodes in decimal, e.g. 0x03FA is 1018 and 0x05DE is 1502.
TEST(TlIncomingDataTest, DropsErrorAnswersTextsAndUnknownOpcodes) {
  ExpectRoutes({
      {"03 FA 00 02 00 04", {}},     // 1018 unknown opcode
      {"03 FB 00 00", {}},           // 1019
      {"03 FC 00 00", {}},           // 1020
      {"03 FD 00 00", {}},           // 1021
      {"04 02 00 00", {}},           // 1026
      {"05 DE 00 03 41 42 00", {}},  // 1502 dongle text
      {"03 EF 00 01 01", {}},        // 1007
      {"03 F2 00 00", {}},           // 1010
      {"03 F5 00 00", {}},           // 1013
      {"03 FE 00 00", {}},           // 1022
      {"FF FF 00 02 01 02", {}},
  });
}

// The same connection-test opcodes as in RoutesByOpcode, now with the window hidden, so none
// reaches HandleTestMessage.
TEST(TlIncomingDataTest, ConnectionTestMessagesNeedTheVisibleWindow) {
  ExpectRoutes({
      {"03 E9 00 08 11 22 33 44 55 66 00 05", {}},
      {"03 EA 00 00", {}},
      {"03 EB 00 00", {}},
      {"03 EC 00 00", {}},
      {"03 F8 00 00", {}},
      {"03 F9 00 00", {}},
  });
}

// Each is short of what its handler reads, e.g. 03 F0 declares five payload bytes where the
// address needs six.
TEST(TlIncomingDataTest, PayloadsShorterThanTheirLayoutAreDropped) {
  ExpectRoutes({
      {"03 EE 00 00", {}},
      {"03 F6 00 00", {}},
      {"03 F0 00 05 11 22 33 44 55", {}},
      {"03 F1 00 07 11 22 33 44 55 66 01", {}},
      {"03 F7 00 07 00 07 11 22 33 44 55", {}},
      {"03 ED 00 00", {}},
  });
}

// 41 00 42 43 gives the name A, so the name ends at its first zero byte; a payload holding only
// the event code reports a failed request, and event codes 0F and 13 call nothing.
TEST(DispatchHciEventTest, RoutesByEventCode) {
  ExpectRoutes({
      {"03 ED 00 03 01 01 00", {"InquiryComplete(0)"}},
      {"03 ED 00 03 01 01 0C", {"InquiryComplete(12)"}},
      {"03 ED 00 11 02 0F 01 11 22 33 44 55 66 01 00 00 0C 01 02 34 12",
       {"InquiryResult(02 0F 01 11 22 33 44 55 66 01 00 00 0C 01 02 34 12)"}},
      {"03 ED 00 03 02 01 00", {"InquiryResult(02 01 00)"}},
      {"03 ED 00 0E 07 FF 00 11 22 33 44 55 66 50 68 6F 6E 65",
       {"RemoteNameRequest(0,11 22 33 44 55 66,Phone)"}},
      {"03 ED 00 0D 07 FF 00 11 22 33 44 55 66 41 00 42 43",
       {"RemoteNameRequest(0,11 22 33 44 55 66,A)"}},
      {"03 ED 00 0B 07 FF 04 11 22 33 44 55 66 00 00", {"RemoteNameRequest(4,11 22 33 44 55 66,)"}},
      {"03 ED 00 0A 07 FF 00 11 22 33 44 55 66 00", {"RemoteNameRequest(failed)"}},
      {"03 ED 00 01 07", {"RemoteNameRequest(failed)"}},
      {"03 ED 00 06 0F 04 00 01 01 04", {}},
      {"03 ED 00 03 13 01 00", {}},
  });
}

// A reply acts only when its status byte, just after the command bytes (14 0C), is 00; status 02
// or 12, or any other command, calls nothing.
TEST(DispatchHciEventTest, CommandCompleteActsOnlyOnSuccessOfTheFourRequests) {
  ExpectRoutes({
      {"03 ED 00 0C 0E 0A 01 09 10 00 11 22 33 44 55 66", {"SetLocalAddress(11 22 33 44 55 66)"}},
      {"03 ED 00 09 0E 07 01 14 0C 00 50 43 00", {"LocalNameReply(PC)"}},
      {"03 ED 00 06 0E 04 01 14 0C 00", {"LocalNameReply()"}},
      {"03 ED 00 0A 0E 08 01 0F FC 00 76 31 2E 30", {"RevisionReply(v1.0)"}},
      {"03 ED 00 09 0E 07 01 14 0C 02 50 43 00", {}},
      {"03 ED 00 0A 0E 08 01 0F FC 12 76 31 2E 30", {}},
      {"03 ED 00 07 0E 05 01 03 10 01 FF", {}},
      {"03 ED 00 07 0E 05 01 13 0C 00 00", {}},
      {"03 ED 00 07 0E 05 01 24 0C 00 00", {}},
      {"03 ED 00 07 0E 05 01 03 04 00 00", {}},
      {"03 ED 00 07 0E 05 01 03 14 00 00", {}},
      {"03 ED 00 07 0E 05 01 0D FC 00 00", {}},
      {"03 ED 00 07 0E 05 01 FF FF 00 00", {}},
  });
}

// Each is cut before its fields end, e.g. the InquiryResult row declares 0x10 bytes where the
// routed one has 0x11.
TEST(DispatchHciEventTest, EventsShorterThanTheirLayoutAreDropped) {
  ExpectRoutes({
      {"03 ED 00 00", {}},
      {"03 ED 00 02 01 01", {}},
      {"03 ED 00 03 02 0F 01", {}},
      {"03 ED 00 10 02 0F 01 11 22 33 44 55 66 01 00 00 0C 01 02 34", {}},
      {"03 ED 00 05 0E 03 01 09 10", {}},
      {"03 ED 00 0B 0E 09 01 09 10 00 11 22 33 44 55", {}},
      {"03 ED 00 06 0E 04 01 03 10 00", {}},
  });
}

}  // namespace
}  // namespace vornik
