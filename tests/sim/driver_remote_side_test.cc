/*
 * Drives the simulated driver from two sides, the program's and the remote devices'. DriverFixture
 * supplies the driver, Ctl for the simulator's verbs with the result left in last_reply, Send for
 * raw bytes the program writes, and AdvanceBy for the virtual clock; all three return the messages
 * the driver sent to the program. RemoteSideFixture adds device-control calls on the channel and
 * readers for the port status table. The parameterized suites cover armed request failures, PIN
 * byte comparison, authorization answers and incoming pairing, and each case is named by its name
 * field. Most tests set up a state with Ctl or a scenario, then check the bytes sent, the port
 * status or the stored link keys.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/driver_requests.h"
#include "sim/driver_fixture.h"

namespace vornik::sim::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Joins a prefix, the phone's address from kPhoneHex and a suffix, separated by single spaces, so
// the address lands where the message expects it. With the default suffix the text ends in a
// space.
std::string Phone(std::string_view before, std::string_view after = "") {
  return std::string(before) + " " + kPhoneHex + " " + std::string(after);
}

// The PIN reply: accepted, the phone's address, the PIN field of 17 bytes.
std::string PinReply(std::string_view pin_hex, std::size_t pin_bytes) {
  std::string field(pin_hex);
  // Pads the PIN field with zero bytes up to 17. Four PIN bytes get 13 " 00" entries; sixteen get
  // one.
  for (std::size_t i = pin_bytes; i < 17; ++i) field += " 00";
  // The 24 payload bytes announced by 00 18 are the flag, six address bytes and the 17-byte PIN
  // field: 1 + 6 + 17.
  return Phone("00 06 00 18 01", field);
}

// Builds the port record of a local service on the given port, with a fixed PSM, SCN and the
// 16-bit UUID 0x1101. Only the security value varies. The port name must parse, because the parse
// result is dereferenced.
PortRecord OwnServiceRecord(std::string_view port, std::uint32_t security = 0) {
  PortRecord record{*ParsePortName(port), {}};
  record.info.LocalService = true;
  record.info.PSM = 3;
  record.info.SCN = 4;
  record.info.UUID = UuidFrom16(0x1101);
  record.info.Security = security;
  record.info.PORTNAME = std::string(port);
  return record;
}

// Same precondition: the name must parse.
PortName Port(std::string_view name) { return *ParsePortName(name); }
// Copies the characters byte by byte, without a terminating NUL, so "Messwert" gives 8 bytes.
Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The program's side, with the port status and an own service at hand.
class RemoteSideFixture : public DriverFixture {
 public:
  DeviceControlReply Control(std::uint32_t code, const Bytes& input = {},
                             std::uint32_t capacity = 4096) {
    // Uses an output capacity of 4096 bytes unless one is given. Callers read the error and the
    // output from the reply.
    return driver->DeviceControl(DriverDevice::kChannel, code, input, capacity);
  }

  // The state and the device address of a port's status entry.
  std::pair<std::uint8_t, Bytes> PortStatus(std::uint16_t number) {
    const Bytes status = Control(kGetVcomStatus).output;
    // Entries are 32 bytes each and follow an 8-byte head. An entry matches when its byte 2 equals
    // the port number and its byte 3 is zero. Byte 4 holds the state and bytes 16 to 21 hold the
    // address. For example, the second entry starts at 40, with its state at 44 and its address at
    // 56 to 61. A partial trailing entry is never read.
    for (std::size_t at = 8; at + 32 <= status.size(); at += 32) {
      if (status[at + 2] == number && status[at + 3] == 0) {
        return {status[at + 4], Bytes(status.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                      status.begin() + static_cast<std::ptrdiff_t>(at + 22))};
      }
    }
    // A missing port yields state 0xFF and an empty address, which matches none of the states the
    // tests expect.
    return {0xFF, {}};
  }
  // Reads a little-endian 32-bit counter at the given offset of the port's entry; the tests use
  // offset 8 for bytes received and 12 for bytes sent. The bytes 01 02 00 00 read as 513. A
  // missing port reads as 0.
  std::uint32_t Counter(std::uint16_t number, std::size_t offset) {
    const Bytes status = Control(kGetVcomStatus).output;
    for (std::size_t at = 8; at + 32 <= status.size(); at += 32) {
      if (status[at + 2] == number) {
        // The top byte is widened to 32 bits before the shift by 24, because a promoted int would
        // overflow for bytes of 0x80 and above.
        return status[at + offset] | (status[at + offset + 1] << 8) |
               (status[at + offset + 2] << 16) |
               (static_cast<std::uint32_t>(status[at + offset + 3]) << 24);
      }
    }
    return 0;
  }

  // An own service on COM8, held open by its application, under the given security mode.
  void OfferOwnService(std::uint32_t mode, std::uint32_t record_security = 0) {
    // Replaces the record list, then asks for renumeration, then sets the security mode, and only
    // then marks COM8 as open by its application. After this the service waits: state 4 in the
    // tests. record_security goes into the record; mode goes to the adapter.
    records.records = {OwnServiceRecord("COM8", record_security)};
    Control(kRenumeratePorts);
    // The mode travels as a 4-byte little-endian value with only the low byte filled.
    Control(kSetSecurityMode, {static_cast<std::uint8_t>(mode), 0, 0, 0});
    driver->PortOpened(Port("COM8"));
  }
};

class DriverRemoteSideTest : public ::testing::Test, public RemoteSideFixture {};

// One armed failure: the ctl words that arm it, the request they target, and the error that
// request must return. A failing count of 0 with error 0 checks that a 0 disarms rather than arms.
struct ArmedFailure {
  const char* name;
  std::vector<std::string> words;
  std::uint32_t code;
  std::uint32_t error;
  int failing;  // how many requests in a row fail before one succeeds again
};

class RequestFailureTest : public ::testing::TestWithParam<ArmedFailure>, public DriverFixture {};

TEST_P(RequestFailureTest, FailsTheChosenRequestsThenAnswersAgain) {
  const ArmedFailure& armed = GetParam();
  Ctl(armed.words);
  // The arming itself must be accepted before any request is tried.
  ASSERT_TRUE(last_reply.ok) << last_reply.text;
  // Each of the first `failing` calls returns the armed error. With failing 0 this loop is
  // skipped.
  for (int i = 0; i < armed.failing; ++i) {
    EXPECT_EQ(driver->DeviceControl(DriverDevice::kChannel, armed.code, {}, 4096).error,
              armed.error);
  }
  // The call after the last failure succeeds, which shows the count is used up one request at a
  // time.
  EXPECT_EQ(driver->DeviceControl(DriverDevice::kChannel, armed.code, {}, 4096).error,
            kErrorSuccess);
  // Other requests were never touched.
  EXPECT_EQ(driver->DeviceControl(DriverDevice::kChannel, kStartSetup, {}, 1).error, kErrorSuccess);
}

// The cases show the ctl syntax. The request name works with or without its DIOC_KOLVO_ prefix.
// The error can be decimal or 0x hex (0x1F is 31). The count is optional and is one when left out.
// An error of 0 disarms.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestFailureTest,
    ::testing::Values(
        ArmedFailure{"RenumerateOnce", {"fail", "RENUMERATE_PORTS", "31"}, kRenumeratePorts, 31, 1},
        ArmedFailure{"SecurityModeTwice", {"fail", "GET_SECURITY_MODE", "5", "2"}, kGetSecurityMode,
                     5, 2},
        ArmedFailure{"PrefixedPinInHex", {"fail", "DIOC_KOLVO_GET_PIN", "0x1F"}, kGetPin, 31, 1},
        ArmedFailure{"InformOfEnd", {"fail", "INFORM_OF_END", "1167", "3"}, kInformOfEnd, 1167, 3},
        ArmedFailure{"DisarmedAtOnce", {"fail", "GET_VCOM_STATUS", "0"}, kGetVcomStatus, 0, 0}),
    [](const ::testing::TestParamInfo<ArmedFailure>& info) { return info.param.name; });

TEST_F(DriverRemoteSideTest, AFailureArmedForeverLastsUntilDisarmed) {
  // "always" keeps the failure armed across calls (five are shown here), and the state report
  // names it. Arming the same request with 0 ends it.
  Ctl({"fail", "RENUMERATE_PORTS", "1167", "always"});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Control(kRenumeratePorts).error, 1167u);
  Ctl({"state"});
  EXPECT_THAT(last_reply.text, HasSubstr("failing: RENUMERATE_PORTS with 1167, always"));
  Ctl({"fail", "RENUMERATE_PORTS", "0"});
  EXPECT_EQ(Control(kRenumeratePorts).error, kErrorSuccess);
}

TEST_F(DriverRemoteSideTest, AFailedInquiryCompletesWithItsStatusAndNoResults) {
  Ctl({"fail", "INQUIRY", "0x0C"});
  // The inquiry is acknowledged at once; the armed status 0x0C shows only in its completion.
  EXPECT_THAT(Send("00 04 00 09 04 01 00 05 33 8B 9E 07 00"),
              ElementsAre(Hex("03 ED 00 06 0F 04 00 01 01 04")));
  // 1279 ms bring nothing and the next millisecond brings the completion with status 0x0C. The
  // failed inquiry still ends exactly 1280 ms after it was sent, and no results follow in the
  // 10000 ms after it.
  EXPECT_THAT(AdvanceBy(1279), IsEmpty());
  EXPECT_THAT(AdvanceBy(1), ElementsAre(Hex("03 ED 00 03 01 01 0C")));
  EXPECT_THAT(AdvanceBy(10000), IsEmpty());
  // The next inquiry finds the phone again.
  Send("00 04 00 09 04 01 00 05 33 8B 9E 07 00");
  // A failure armed without a count hits only one inquiry: the next one yields a message within
  // 500 ms.
  EXPECT_EQ(AdvanceBy(500).size(), 1u);
}

TEST_F(DriverRemoteSideTest, AFailedServiceQueryEndsWithItsStatusAndNoServices) {
  // Within 800 ms the status 0x0C05 appears as the last two bytes of the phone's result, followed
  // by a separate end message.
  Ctl({"fail", "SDP", "0x0C05"});
  Send(Phone("00 14 00 17", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_THAT(AdvanceBy(800), ElementsAre(Hex(Phone("04 01 00 0C 00 00 00 00", "0C 05")),
                                          Hex("03 EE 00 01 00")));
}

TEST_F(DriverRemoteSideTest, VerbsForTheProgramNeedSomebodyHoldingCom99) {
  // With the channel closed, every verb that talks to the program is refused. The verb's name is
  // attached to each failed expectation.
  driver->ChannelClosed();
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"pin-request", "00-0A-3A-12-34-56"},
           {"authorization-request", "00-0A-3A-12-34-56", "1"},
           {"text-message", "1", "00-0A-3A-12-34-56"},
           {"stack", "busy"}}) {
    Ctl(words);
    EXPECT_FALSE(last_reply.ok) << words[0];
    EXPECT_THAT(last_reply.text, HasSubstr("nobody holds COM99")) << words[0];
  }
}

// The phone's PIN in the file is UTF-8; the program replies with the typed bytes in Windows-1252.
struct PinCase {
  const char* name;
  const char* device_pin;
  const char* reply_hex;
  // The number of PIN bytes in reply_hex; PinReply pads the rest of the 17-byte field with zeros.
  std::size_t reply_bytes;
  // Whether a link key for the phone must exist afterwards.
  bool paired;
};

class PinComparisonTest : public ::testing::TestWithParam<PinCase>, public DriverFixture {};

TEST_P(PinComparisonTest, ComparesTheRepliedBytesInTheProgramsCodePage) {
  Scenario scenario = TestScenario();
  // The device's PIN comes from the scenario, so the simulator restarts with it before the
  // request.
  scenario.devices[0].pin = GetParam().device_pin;
  Restart(std::move(scenario));
  Ctl({"pin-request", "00-0A-3A-12-34-56"});
  Send(PinReply(GetParam().reply_hex, GetParam().reply_bytes));
  // A stored link key shows that the replied PIN matched.
  EXPECT_EQ(link_keys.keys.contains(kPhone), GetParam().paired);
}

// The device PINs are UTF-8. The letter ä is C3 A4 in UTF-8 but E4 in Windows-1252, and € is E2 82
// AC in UTF-8 but 80 in Windows-1252, so only the Windows-1252 replies pair. Sixteen PIN bytes
// leave one zero byte in the 17-byte field.
INSTANTIATE_TEST_SUITE_P(
    Table, PinComparisonTest,
    ::testing::Values(PinCase{"Ascii", "1234", "31 32 33 34", 4, true},
                      PinCase{"AsciiWrong", "1234", "31 32 33 35", 4, false},
                      PinCase{"UmlautAsWindows1252", "B\xC3\xA4r1", "42 E4 72 31", 4, true},
                      PinCase{"UmlautAsUtf8IsNotWhatTheProgramSends", "B\xC3\xA4r1",
                              "42 C3 A4 72 31", 5, false},
                      PinCase{"EuroSignAsWindows1252", "\xE2\x82\xAC" "5", "80 35", 2, true},
                      PinCase{"SixteenBytes", "abcdefghijklmnop",
                              "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70", 16, true}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return info.param.name; });

TEST_F(DriverRemoteSideTest, PairingStoresTheKeyAndNameAndADeletedPairingAsksAgain) {
  // There are no port records, and the device requires authentication. Its connect brings the PIN
  // request for the phone as the second message.
  records.records = {};
  Scenario scenario = TestScenario();
  scenario.devices[0].authentication = true;
  Restart(std::move(scenario));
  const std::string connect = Phone("00 0C 00 11 00 03 02", "00 00 01 00 00 00 01 00");
  EXPECT_THAT(Send(connect), ElementsAre(Hex("03 EE 00 01 01"), Hex(Phone("03 F0 00 06"))));
  Send(PinReply("31 32 33 34", 4));
  ASSERT_TRUE(link_keys.keys.contains(kPhone));
  EXPECT_EQ(link_keys.names[kPhone], "Handy");
  // The pause and the message after it end the first link before the second connect.
  AdvanceBy(600);
  Send("00 0D 00 00");
  AdvanceBy(1000);

  // Paired: the next link asks nothing.
  EXPECT_THAT(Send(connect), ElementsAre(Hex("03 EE 00 01 01")));
  AdvanceBy(600);
  Send("00 0D 00 00");
  AdvanceBy(1000);

  // Removing the key brings back the PIN request on the identical connect, so the stored key alone
  // decides whether a PIN is asked.
  link_keys.keys.erase(kPhone);
  EXPECT_THAT(Send(connect), ElementsAre(Hex("03 EE 00 01 01"), Hex(Phone("03 F0 00 06"))));
}

TEST_F(DriverRemoteSideTest, AnUnansweredPinRequestEndsAfterItsTimeOut) {
  Ctl({"pin-request", "00-0A-3A-12-34-56"});
  // 30000 virtual ms let the request run out. The state then reports no answer and no longer lists
  // the request as open.
  AdvanceBy(30000);
  Ctl({"state"});
  EXPECT_THAT(last_reply.text, HasSubstr("PIN for 00-0A-3A-12-34-56: no answer"));
  EXPECT_THAT(last_reply.text, ::testing::Not(HasSubstr("PIN request open")));
}

TEST_F(DriverRemoteSideTest, AnIncomingConnectionWithoutSecurityConnectsAtOnce) {
  // Under security mode 0 the waiting service shows an all-zero address. The connect sends nothing
  // to the program and reaches state 2 at once, with the phone's address.
  OfferOwnService(0);
  EXPECT_EQ(PortStatus(8).first, 4);  // waiting
  EXPECT_EQ(PortStatus(8).second, Hex("00 00 00 00 00 00"));
  EXPECT_THAT(Ctl({"connect", "00-0A-3A-12-34-56", "COM8"}), IsEmpty());
  ASSERT_TRUE(last_reply.ok) << last_reply.text;
  EXPECT_EQ(PortStatus(8).first, 2);  // connected
  EXPECT_EQ(PortStatus(8).second, Hex(kPhoneHex));

  // The remote side closes: the service waits for the next device.
  Ctl({"close", "COM8"});
  EXPECT_TRUE(last_reply.ok);
  EXPECT_EQ(PortStatus(8).first, 4);
  // A second close finds nothing connected and is refused.
  Ctl({"close", "COM8"});
  EXPECT_THAT(last_reply.text, HasSubstr("COM8 is not connected"));
}

struct AuthorizationCase {
  const char* name;
  const char* reply;  // accept flag and always flag; empty: no answer
  // The port state expected after the answer or the time-out: 2 is connected, 4 is waiting.
  std::uint8_t state_after;
};

class IncomingAuthorizationTest : public ::testing::TestWithParam<AuthorizationCase>,
                                  public RemoteSideFixture {};

TEST_P(IncomingAuthorizationTest, TheProgramsAnswerDecides) {
  OfferOwnService(0x04);
  // Under mode 0x04 the connect asks the program for authorization. The request ends in 00 01,
  // which the reply echoes after its two flags.
  EXPECT_THAT(Ctl({"connect", "00-0A-3A-12-34-56", "COM8"}),
              ElementsAre(Hex(Phone("03 F1 00 08", "00 01"))));
  EXPECT_EQ(PortStatus(8).first, 1);  // opening while the program decides
  // An empty reply string means no answer, and 30000 virtual ms pass instead. As the cases show,
  // no answer ends like a refusal.
  if (*GetParam().reply != '\0') {
    Send(Phone("00 07 00 0A", std::string(GetParam().reply) + " 00 01"));
  } else {
    AdvanceBy(30000);
  }
  EXPECT_EQ(PortStatus(8).first, GetParam().state_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IncomingAuthorizationTest,
    ::testing::Values(AuthorizationCase{"Accepted", "01 00", 2},
                      AuthorizationCase{"Refused", "00 00", 4},
                      AuthorizationCase{"NoAnswer", "", 4}),
    [](const ::testing::TestParamInfo<AuthorizationCase>& info) { return info.param.name; });

TEST_F(DriverRemoteSideTest, AnAlwaysAcceptedDeviceIsNotAskedAgain) {
  OfferOwnService(0x04);
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  // Accept flag 01 with always flag 01: after the close, the same device connects again without a
  // new request.
  Send(Phone("00 07 00 0A", "01 01 00 01"));
  Ctl({"close", "COM8"});
  EXPECT_THAT(Ctl({"connect", "00-0A-3A-12-34-56", "COM8"}), IsEmpty());
  EXPECT_EQ(PortStatus(8).first, 2);
}

struct IncomingPairingCase {
  const char* name;
  const char* adapter_pin;  // set through the device-control request
  const char* device_pin;
  // Whether the connect must ask the program for a PIN; the test answers it with 1234.
  bool asks_program;
  bool connected;
};

class IncomingPairingTest : public ::testing::TestWithParam<IncomingPairingCase>,
                            public RemoteSideFixture {};

TEST_P(IncomingPairingTest, TheAdaptersPinDecidesOrTheProgramIsAsked) {
  Scenario scenario = TestScenario();
  scenario.devices[0].pin = GetParam().device_pin;
  Restart(std::move(scenario));
  // The adapter PIN travels as a 17-byte field holding the PIN's strlen bytes followed by zeros.
  Bytes pin_field(17, 0);
  std::copy_n(GetParam().adapter_pin, std::strlen(GetParam().adapter_pin), pin_field.begin());
  Control(kSetPin, pin_field);
  // Under mode 0x01 a set adapter PIN decides the pairing. Without one, the program is asked.
  OfferOwnService(0x01);
  const std::vector<Bytes> sent = Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  if (GetParam().asks_program) {
    EXPECT_THAT(sent, ElementsAre(Hex(Phone("03 F0 00 06"))));
    Send(PinReply("31 32 33 34", 4));
  } else {
    EXPECT_THAT(sent, IsEmpty());
  }
  // A failed pairing leaves the service waiting and stores no key.
  EXPECT_EQ(PortStatus(8).first, GetParam().connected ? 2 : 4);
  EXPECT_EQ(link_keys.keys.contains(kPhone), GetParam().connected);
}

// A matching adapter PIN pairs without asking, a differing one fails without asking, and no
// adapter PIN hands the question to the program.
INSTANTIATE_TEST_SUITE_P(
    Table, IncomingPairingTest,
    ::testing::Values(IncomingPairingCase{"AdapterPinFits", "1234", "1234", false, true},
                      IncomingPairingCase{"AdapterPinDiffers", "0000", "1234", false, false},
                      IncomingPairingCase{"NoAdapterPinAsksTheProgram", "", "1234", true, true}),
    [](const ::testing::TestParamInfo<IncomingPairingCase>& info) { return info.param.name; });

TEST_F(DriverRemoteSideTest, IncomingConnectionsAreRefusedWithAReason) {
  // Checks the refusal reasons in turn: mode 0x10 makes the adapter not connectable; then comes an
  // address out of range, a port without a record, and a service whose application has closed it.
  OfferOwnService(0x10);
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  EXPECT_THAT(last_reply.text, HasSubstr("the adapter is not connectable"));
  // Mode 0 makes the adapter connectable again for the remaining checks.
  Control(kSetSecurityMode, Hex("00 00 00 00"));
  Ctl({"connect", "00-20-E0-4A-11-8C", "COM8"});
  EXPECT_THAT(last_reply.text, HasSubstr("00-20-E0-4A-11-8C is not in range"));
  Ctl({"connect", "00-0A-3A-12-34-56", "COM9"});
  EXPECT_THAT(last_reply.text, HasSubstr("COM9 is not offered"));
  driver->PortClosed(Port("COM8"));
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  EXPECT_THAT(last_reply.text, HasSubstr("not waiting for a connection"));
}

TEST_F(DriverRemoteSideTest, TrafficInMovesRealBytesAtTheRatePerRealSecond) {
  // At scale 10, a rate of 2000 bytes per real second delivers 2000 bytes in 10000 virtual ms, and
  // the received counter agrees.
  driver->SetTimeScale(10);
  OfferOwnService(0);
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  Ctl({"traffic", "COM8", "in", "2000"});
  // 10 virtual seconds are one real second at this scale.
  AdvanceBy(10000);
  EXPECT_EQ(output.to_port["COM8"].size(), 2000u);
  EXPECT_EQ(Counter(8, 8), 2000u);  // received
  // A rate of 0 stops inbound traffic, so another 10000 ms add nothing.
  Ctl({"traffic", "COM8", "in", "0"});
  AdvanceBy(10000);
  EXPECT_EQ(output.to_port["COM8"].size(), 2000u);
}

TEST_F(DriverRemoteSideTest, AnApplicationThatFallsBehindPausesTheDevicesTrafficUntilItCatchesUp) {
  driver->SetTimeScale(10);
  OfferOwnService(0);
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  Ctl({"traffic", "COM8", "in", "2000"});
  // The application is behind from the first bytes on: the device stops sending.
  output.backlogged.insert("COM8");
  AdvanceBy(10000);
  // Some bytes arrive before the backlog takes effect, fewer than one second's worth. No more
  // follow while the port stays backlogged.
  const std::size_t before = output.to_port["COM8"].size();
  EXPECT_GT(before, 0u);
  EXPECT_LT(before, 2000u);
  AdvanceBy(10000);
  EXPECT_EQ(output.to_port["COM8"].size(), before);

  // Caught up, it gets the device's traffic at its rate again.
  output.backlogged.clear();
  // The backlog set is cleared and the drain is reported. After that, a full 2000 bytes arrive in
  // the next real second.
  driver->PortDrained(Port("COM8"));
  AdvanceBy(10000);
  EXPECT_EQ(output.to_port["COM8"].size(), before + 2000u);
  // The received counter matches what was delivered, so held-back bytes are not counted.
  EXPECT_EQ(Counter(8, 8), output.to_port["COM8"].size());  // received
}

TEST_F(DriverRemoteSideTest, TrafficAskedForWhileTheProgramDecidesFlowsOnceTheConnectionStands) {
  OfferOwnService(0x04);
  // Traffic is refused before any connect. It is accepted while the authorization is pending, but
  // flows only once the answer accepts the connection.
  Ctl({"traffic", "COM8", "in", "1000"});
  EXPECT_THAT(last_reply.text, HasSubstr("COM8 is not connected"));
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  Ctl({"traffic", "COM8", "in", "1000"});
  EXPECT_TRUE(last_reply.ok) << last_reply.text;
  AdvanceBy(1000);
  EXPECT_THAT(output.to_port["COM8"], IsEmpty());
  Send(Phone("00 07 00 0A", "01 00 00 01"));
  AdvanceBy(1000);
  // The 1000 virtual ms after the acceptance bring exactly the rate's 1000 bytes.
  EXPECT_EQ(output.to_port["COM8"].size(), 1000u);
  EXPECT_EQ(Counter(8, 8), 1000u);  // received
}

TEST_F(DriverRemoteSideTest, TrafficOutTakesTheApplicationsBytesNoFasterThanTheRate) {
  OfferOwnService(0);
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  // Outbound rate 1000: of 3000 written bytes, 1000 leave in 1000 ms. The other 2000 wait, and the
  // port still accepts input.
  Ctl({"traffic", "COM8", "out", "1000"});
  Write(Port("COM8"), Bytes(3000, 'x'));
  AdvanceBy(1000);
  EXPECT_EQ(Counter(8, 12), 1000u);  // sent
  EXPECT_TRUE(driver->PortAcceptsInput(Port("COM8")));
  // Another kPortPendingLimit bytes raise the waiting amount to 2000 + kPortPendingLimit, past the
  // limit, so the port refuses input.
  Write(Port("COM8"), Bytes(kPortPendingLimit, 'y'));
  EXPECT_FALSE(driver->PortAcceptsInput(Port("COM8")));
  // Stopping the limit lets everything waiting go at once.
  Ctl({"traffic", "COM8", "out", "0"});
  // All 3000 + kPortPendingLimit bytes count as sent without any virtual time passing.
  EXPECT_EQ(Counter(8, 12), 3000u + kPortPendingLimit);
  EXPECT_TRUE(driver->PortAcceptsInput(Port("COM8")));
}

TEST_F(DriverRemoteSideTest, ALinkLossOfAnIncomingConnectionLeavesTheServiceWaiting) {
  OfferOwnService(0);
  Ctl({"connect", "00-0A-3A-12-34-56", "COM8"});
  // With no traffic limit set, the 8 bytes count as sent at once.
  Write(Port("COM8"), AsBytes("Messwert"));
  EXPECT_EQ(Counter(8, 12), 8u);
  // The link loss reaches the program as a text message for the phone and returns the service to
  // waiting. A minute later, nothing has reconnected.
  EXPECT_THAT(Ctl({"link-loss", "00-0A-3A-12-34-56"}),
              ElementsAre(Hex(Phone("03 F7 00 08 00 02"))));
  EXPECT_EQ(PortStatus(8).first, 4);
  EXPECT_THAT(AdvanceBy(60000), IsEmpty());
}

TEST_F(DriverRemoteSideTest, TheTimelinePlaysOnTheVirtualClock) {
  // The timeline's at values are seconds, as the state line reporting close COM3 at 6000 ms shows.
  Scenario scenario = *ParseScenario(R"({"devices": [
      {"address": "00-0A-3A-12-34-56", "name": "Handy", "in_range": [{"from": 1000}]}],
    "timeline": [
      {"at": 1, "do": "arrive 00-0A-3A-12-34-56"},
      {"at": 2, "do": ["rename", "00-0A-3A-12-34-56", "Anna's Handy"]},
      {"at": 3, "do": "class 00-0A-3A-12-34-56 0x5A020C"},
      {"at": 4, "do": "text-message 7 00-0A-3A-12-34-56"},
      {"at": 5, "do": "stack busy"},
      {"at": 6, "do": "close COM3"},
      {"at": 9, "do": "leave 00-0A-3A-12-34-56"}]})")
                          .scenario;
  Restart(std::move(scenario));
  const std::string name_request = Phone("00 04 00 0E 04 19 00 0A", "01 00 00 00");
  // After 2000 ms the device has arrived and been renamed, so the name request answered within 300
  // ms carries the new name.
  AdvanceBy(2000);
  Send(name_request);
  const std::vector<Bytes> named = AdvanceBy(300);
  ASSERT_EQ(named.size(), 1u);
  // "Anna's Handy" and its NUL.
  EXPECT_EQ(Bytes(named[0].begin() + 13, named[0].begin() + 26),
            Hex("41 6E 6E 61 27 73 20 48 61 6E 64 79 00"));
  // These 1700 ms bring the total to 4000 ms. By then the class step at 3 s has run, and the text
  // message with code 7 from the 4 s step has gone out.
  EXPECT_THAT(AdvanceBy(1700), ElementsAre(Hex(Phone("03 F7 00 08 00 07"))));
  // The class 0x5A020C is stored low byte first: 0C 02 5A.
  EXPECT_EQ(scripted->radio().FindDevice(kPhone)->class_of_device,
            (std::array<std::uint8_t, 3>{0x0C, 0x02, 0x5A}));
  // The stack busy step at 5 s sends its one message within the next second.
  EXPECT_THAT(AdvanceBy(1000), ElementsAre(Hex("03 EE 00 01 01")));
  // Reaching 9000 ms plays two steps. The close of COM3 at 6 s fails and is logged in the state.
  // The leave at 9 s makes the device unreachable.
  AdvanceBy(4000);
  EXPECT_FALSE(scripted->radio().Reachable(scripted->radio().FindDevice(kPhone)));
  Ctl({"state"});
  EXPECT_THAT(last_reply.text, HasSubstr("timeline: 6000 ms close COM3: COM3 is not offered"));
}

TEST_F(DriverRemoteSideTest, StopServiceAsksTheShellToEnd) {
  // The stop-service verb sets the flag that StopRequested reports; the flag is false before it.
  EXPECT_FALSE(driver->StopRequested());
  Ctl({"stop-service"});
  EXPECT_TRUE(driver->StopRequested());
}

}  // namespace
}  // namespace vornik::sim::testing
