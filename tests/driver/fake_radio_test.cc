/*
 * Tests the driver's parts, and then the whole Driver, against FakeRadio. FakeRadioTest connects
 * an HciController, an SdpServer over a StackActivity, and a PairingDesk over FakeLinkKeys to one
 * DriverContext and RecordingOutput. It feeds in requests as the program sends them, plays the
 * radio through the listeners the parts attached, and checks both the messages for the program and
 * the calls the radio recorded. FakeRadioDriverTest does the same with a full Driver reading port
 * records from ListedRecords. Time moves only through context.AdvanceTo, so time-outs are checked
 * to the millisecond.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_context.h"
#include "driver/driver_requests.h"
#include "driver/driver_doubles.h"
#include "driver/fake_radio.h"
#include "driver/hci_controller.h"
#include "driver/pairing_desk.h"
#include "driver/radio.h"
#include "driver/sdp_server.h"
#include "driver/stack_activity.h"

namespace vornik::driver::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The two devices set different optional fields, so a report of both shows where each field lands.
constexpr FoundDevice kFirst{
    .address = {1, 2, 3, 4, 5, 6}, .class_of_device = {0x04, 0x02, 0x52}, .clock_offset = 0x1234};
constexpr FoundDevice kSecond{.address = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6},
                              .page_scan_repetition_mode = 2,
                              .class_of_device = {0x00, 0x01, 0x00}};

constexpr BD_ADDR kPrinter = {6, 5, 4, 3, 2, 1};

// The HCI controller and the service discovery over a radio that is not the scenario's: empty
// settings prove that the adapter's facts, inquiries, names and services come from the radio
// alone.
class FakeRadioTest : public ::testing::Test {
 protected:
  // Clears older messages and requires the controller to take the opcode. It then returns only
  // what this one request sent.
  std::vector<Bytes> Hci(std::uint16_t opcode, std::vector<std::uint8_t> parameters) {
    output.to_program.clear();
    EXPECT_EQ(hci.Handle(opcode, parameters), HciController::Verdict::kTaken);
    return Taken();
  }
  std::vector<Bytes> Taken() {
    // A moved-from vector is valid but unspecified, so clear puts it back into a known empty
    // state.
    std::vector<Bytes> sent = std::move(output.to_program);
    output.to_program.clear();
    return sent;
  }

  RecordingOutput output;
  // The parts below take context and radio by reference, so those two are declared first.
  DriverContext context{DriverSettings{}, output};
  FakeRadio radio;
  HciController hci{context, radio};
  StackActivity stack{context};
  SdpServer sdp{context, stack, radio};
  FakeLinkKeys keys;
  PairingDesk pairing{context, keys, radio};
};

TEST_F(FakeRadioTest, InquiryReportsWhatTheRadioFindsAndEndsWhenTheRadioDoes) {
  EXPECT_THAT(Hci(kHciInquiry, {0x33, 0x8B, 0x9E, 0x02, 0x00}),
              ElementsAre(Hex("03 ED 00 06 0F 04 00 01 01 04")));
  // The fourth parameter byte, 0x02, counted in the HCI inquiry unit of 1280 ms, gives 2560 ms.
  EXPECT_EQ(radio.inquiry_ms, 2 * 1280u);
  ASSERT_NE(radio.listener, nullptr);

  const FoundDevice found[] = {kFirst, kSecond};
  // Both devices come in one listener call and leave as one message.
  radio.listener->DevicesFound(found);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 ED 00 1F 02 1D 02 "
                                       "01 02 03 04 05 06 01 00 00 04 02 52 34 12 "
                                       "A1 A2 A3 A4 A5 A6 02 00 00 00 01 00 00 00")));
  EXPECT_TRUE(hci.InquiryRunning());
  radio.listener->InquiryEnded();
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 ED 00 03 01 01 00")));
  EXPECT_FALSE(hci.InquiryRunning());
  // Late answers of a finished inquiry reach nobody.
  radio.listener->DevicesFound(found);
  EXPECT_THAT(Taken(), IsEmpty());
}

TEST_F(FakeRadioTest, InquiryWithALimitStopsTheRadioAtTheLimit) {
  // The last parameter byte limits the answers to 1. The first found device is reported, the
  // second dropped, the radio cancelled once, and the end of the inquiry reported.
  Hci(kHciInquiry, {0x33, 0x8B, 0x9E, 0x05, 0x01});
  const FoundDevice found[] = {kSecond, kFirst};
  radio.listener->DevicesFound(found);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 ED 00 11 02 0F 01 "
                                       "A1 A2 A3 A4 A5 A6 02 00 00 00 01 00 00 00"),
                                   Hex("03 ED 00 03 01 01 00")));
  EXPECT_EQ(radio.inquiry_cancels, 1u);
  EXPECT_FALSE(hci.InquiryRunning());
}

TEST_F(FakeRadioTest, CancellingAnInquiryStopsTheRadioWithoutACompleteEvent) {
  Hci(kHciInquiry, {0x33, 0x8B, 0x9E, 0x05, 0x00});
  // The cancel is answered once, and the radio's later InquiryEnded adds nothing.
  EXPECT_THAT(Hci(kHciInquiryCancel, {}), ElementsAre(Hex("03 ED 00 06 0E 04 01 02 04 00")));
  EXPECT_EQ(radio.inquiry_cancels, 1u);
  radio.listener->InquiryEnded();
  EXPECT_THAT(Taken(), IsEmpty());
}

TEST_F(FakeRadioTest, NameRequestsGoToTheRadioAndItsAnswersToTheProgram) {
  EXPECT_THAT(Hci(kHciRemoteNameRequest, {6, 5, 4, 3, 2, 1, 0x01, 0x00, 0x00, 0x00}),
              ElementsAre(Hex("03 ED 00 06 0F 04 00 01 19 04")));
  EXPECT_THAT(radio.names_asked, ElementsAre(kPrinter));
  radio.listener->NameResolved(kPrinter, kHciSuccess, "Drucker");
  const std::vector<Bytes> named = Taken();
  ASSERT_EQ(named.size(), 1u);
  // Only the first 20 bytes are compared, so the padding of the fixed-length name field is left
  // out.
  EXPECT_EQ(Bytes(named[0].begin(), named[0].begin() + 20),
            Hex("03 ED 01 01 07 FF 00 06 05 04 03 02 01 44 72 75 63 6B 65 72"));
}

TEST_F(FakeRadioTest, TheLocalAdapterDescribesItselfThroughTheRadio) {
  // The answers must carry FakeRadio's local address, its eight feature bytes and its revision
  // text.
  EXPECT_THAT(Hci(0x1009, {}), ElementsAre(Hex("03 ED 00 0C 0E 0A 01 09 10 00 21 7B A3 60 10 00")));
  EXPECT_THAT(Hci(0x1003, {}),
              ElementsAre(Hex("03 ED 00 0E 0E 0C 01 03 10 00 01 02 03 04 05 06 07 08")));
  EXPECT_THAT(Hci(0xFC0F, {}),
              ElementsAre(Hex("03 ED 00 10 0E 0E 01 0F FC 00 42 72 C3 BC 63 6B 65 20 32 00")));
}

// The service query's payload for the printer; `with_name`: its last byte asks for the name.
std::vector<std::uint8_t> QueryPrinter(bool with_name) {
  // A 23-byte payload: the address in bytes 0 to 5, the name flag in byte 22, zero in between.
  std::vector<std::uint8_t> payload(23, 0);
  std::copy(kPrinter.begin(), kPrinter.end(), payload.begin());
  payload[22] = with_name ? 1 : 0;
  return payload;
}

TEST_F(FakeRadioTest, ANewLocalNameReachesTheRadio) {
  // The name ends at its NUL: the 'x' after it never reaches the radio.
  EXPECT_THAT(Hci(kHciChangeLocalName, {'B', 0xC3, 0xBC, 'r', 'o', 0, 'x'}),
              ElementsAre(Hex("03 ED 00 06 0E 04 01 13 0C 00")));
  EXPECT_THAT(radio.local_names, ElementsAre("Büro"));
}

TEST_F(FakeRadioTest, ServiceQueryReportsTheRadiosRecordsWithTheNameAndTheStatus) {
  // The request goes to the radio at once. The program gets one message right away, and once the
  // records come in it gets the name, one message per record equal to ServiceFound's own, a
  // status, and the idle-stack report.
  sdp.Request(QueryPrinter(true));
  EXPECT_THAT(radio.queries, ElementsAre(kPrinter));
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 EE 00 01 01")));
  ServiceRecord print;
  print.uuid = {0x00, 0x00, 0x11, 0x01};
  print.type = kServiceTypeRfcomm;
  print.scn = 3;
  print.name = "SPP";
  radio.service_listener->ServicesFound(kPrinter,
                                        {.status = 0, .name = "Drucker", .services = {print}});
  const std::vector<Bytes> answers = Taken();
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(Bytes(answers[0].begin(), answers[0].begin() + 20),
            Hex("03 ED 01 01 07 FF 00 06 05 04 03 02 01 44 72 75 63 6B 65 72"));
  EXPECT_EQ(answers[1], ServiceFound(kPrinter, print));
  EXPECT_EQ(answers[2], Hex("04 01 00 0C 00 00 00 00 06 05 04 03 02 01 00 00"));
  EXPECT_EQ(answers[3], Hex("03 EE 00 01 00"));
}

TEST_F(FakeRadioTest, ServiceQueryThatTheDeviceDoesNotAnswerEndsWithTheRadiosStatusOnly) {
  sdp.Request(QueryPrinter(true));
  Taken();
  // An unanswered query brings no name and no records, only the status and the stack report.
  radio.service_listener->ServicesFound(
      kPrinter, {.status = kHciPageTimeout, .name = std::nullopt, .services = {}});
  EXPECT_THAT(Taken(), ElementsAre(Hex("04 01 00 0C 00 00 00 00 06 05 04 03 02 01 00 04"),
                                   Hex("03 EE 00 01 00")));
  // A second query waits for no earlier one.
  sdp.Request(QueryPrinter(false));
  EXPECT_THAT(radio.queries, ElementsAre(kPrinter, kPrinter));
}

// The program's PIN reply: given or refused, the printer's address, the PIN bytes in a 17-byte
// field.
std::vector<std::uint8_t> PinReply(bool given, std::vector<std::uint8_t> pin) {
  // 1 flag byte, 6 address bytes and a 17-byte PIN field make the 24 bytes.
  std::vector<std::uint8_t> payload(24, 0);
  payload[0] = given ? 1 : 0;
  std::copy(kPrinter.begin(), kPrinter.end(), payload.begin() + 1);
  std::copy(pin.begin(), pin.end(), payload.begin() + 7);
  return payload;
}

constexpr LinkKey kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST_F(FakeRadioTest, APinTheRadioAsksForGoesToTheProgramAndItsReplyBackAsUtf8) {
  radio.pairing_listener->PinRequested(kPrinter);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F0 00 06 06 05 04 03 02 01")));
  // "Bär1" as the program types it, in Windows-1252.
  pairing.OnPinReply(PinReply(true, {0x42, 0xE4, 0x72, 0x31}));
  // The reply is converted from the program's code page to UTF-8, so 0xE4 reaches the radio as two
  // bytes.
  EXPECT_THAT(radio.pin_answers, ElementsAre(std::pair(kPrinter, std::optional<std::string>(
                                                                     "B\xC3\xA4r1"))));
  // A successful end stores the key and the name in the key store, which IsPaired then reads.
  radio.pairing_listener->PairingEnded(kPrinter, kHciSuccess, kKey, "Drucker");
  EXPECT_EQ(keys.keys[kPrinter], kKey);
  EXPECT_EQ(keys.names[kPrinter], "Drucker");
  EXPECT_TRUE(pairing.IsPaired(kPrinter));
}

TEST_F(FakeRadioTest, AQuestionRepeatedWhileTheProgramsRequestIsOpenIsAnsweredByTheFirstReply) {
  // Three questions bring only one message to the program, and one reply answers them.
  for (int i = 0; i < 3; ++i) radio.pairing_listener->PinRequested(kPrinter);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F0 00 06 06 05 04 03 02 01")));
  pairing.OnPinReply(PinReply(true, {0x31, 0x32}));
  EXPECT_THAT(radio.pin_answers, ElementsAre(std::pair(kPrinter, std::optional<std::string>("12"))));
  // Answered: the next question is a request of its own.
  radio.pairing_listener->PinRequested(kPrinter);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F0 00 06 06 05 04 03 02 01")));
}

TEST_F(FakeRadioTest, AnIncomingLinkWithoutAnAdapterPinPairsWithTheProgramsAnswer) {
  std::vector<PinOutcome> outcomes;
  pairing.AuthenticateIncoming(kPrinter, [&](PinOutcome outcome) { outcomes.push_back(outcome); });
  EXPECT_THAT(radio.pairings_asked, ElementsAre(kPrinter));
  radio.pairing_listener->PinRequested(kPrinter);
  // A refused reply reaches the radio as no PIN. The outcome waits for PairingEnded, which maps
  // kHciPinMissing to kRefused.
  pairing.OnPinReply(PinReply(false, {}));
  EXPECT_THAT(radio.pin_answers, ElementsAre(std::pair(kPrinter, std::optional<std::string>())));
  EXPECT_THAT(outcomes, IsEmpty());
  radio.pairing_listener->PairingEnded(kPrinter, kHciPinMissing, {}, "");
  EXPECT_THAT(outcomes, ElementsAre(PinOutcome::kRefused));
  EXPECT_FALSE(pairing.IsPaired(kPrinter));

  // Paired since: the next link is authenticated without the radio.
  keys.keys[kPrinter] = kKey;
  pairing.AuthenticateIncoming(kPrinter, [&](PinOutcome outcome) { outcomes.push_back(outcome); });
  EXPECT_THAT(outcomes, ElementsAre(PinOutcome::kRefused, PinOutcome::kPaired));
  EXPECT_THAT(radio.pairings_asked, ElementsAre(kPrinter));
}

TEST_F(FakeRadioTest, AnIncomingPairingIsAnsweredWithTheAdaptersPinWithoutTheProgram) {
  // With an adapter PIN set, the desk answers the radio itself, and an authentication failure
  // becomes kWrongPin.
  context.adapter().pin = "4711";
  std::vector<PinOutcome> outcomes;
  pairing.AuthenticateIncoming(kPrinter, [&](PinOutcome outcome) { outcomes.push_back(outcome); });
  radio.pairing_listener->PinRequested(kPrinter);
  EXPECT_THAT(Taken(), IsEmpty());
  EXPECT_THAT(radio.pin_answers,
              ElementsAre(std::pair(kPrinter, std::optional<std::string>("4711"))));
  radio.pairing_listener->PairingEnded(kPrinter, kHciAuthenticationFailure, {}, "");
  EXPECT_THAT(outcomes, ElementsAre(PinOutcome::kWrongPin));
}

TEST_F(FakeRadioTest, APinRequestTheProgramLeavesOpenIsAnsweredWithoutAPinAfterTheTimeOut) {
  radio.pairing_listener->PinRequested(kPrinter);
  // One millisecond before the time-out nothing is answered, and at the time-out itself the answer
  // is sent without a PIN.
  context.AdvanceTo(context.settings().request_timeout_ms - 1);
  EXPECT_THAT(radio.pin_answers, IsEmpty());
  context.AdvanceTo(context.settings().request_timeout_ms);
  EXPECT_THAT(radio.pin_answers, ElementsAre(std::pair(kPrinter, std::optional<std::string>())));
  // A reply after the time-out reaches the radio no more.
  pairing.OnPinReply(PinReply(true, {0x31}));
  EXPECT_EQ(radio.pin_answers.size(), 1u);
}

// C99OC_AUTHORIZATION_REPLY for the printer: accepted, always, the request's id.
Bytes AuthorizationReply(bool accepted, bool always, std::uint16_t id) {
  // The address, then one byte each for accepted and always, then the id big-endian, so 0x0105
  // gives 01 05.
  Bytes payload(kPrinter.begin(), kPrinter.end());
  payload.push_back(accepted ? 1 : 0);
  payload.push_back(always ? 1 : 0);
  payload.push_back(static_cast<std::uint8_t>(id >> 8));
  payload.push_back(static_cast<std::uint8_t>(id));
  return payload;
}

TEST_F(FakeRadioTest, AnAuthorizationTheRadioAsksForGoesToTheProgramAndItsAnswerBack) {
  using Answer = FakeRadio::AuthorizationAnswer;
  radio.pairing_listener->AuthorizationRequested(kPrinter, 0x0105);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F1 00 08 06 05 04 03 02 01 01 05")));
  // The first request is refused, and the second accepted for always. So the third is answered by
  // the desk alone, without a message to the program.
  pairing.OnAuthorizationReply(AuthorizationReply(false, false, 0x0105));
  radio.pairing_listener->AuthorizationRequested(kPrinter, 6);
  pairing.OnAuthorizationReply(AuthorizationReply(true, true, 6));
  // Accepted always: the next connection is let in without asking the program.
  Taken();
  radio.pairing_listener->AuthorizationRequested(kPrinter, 7);
  EXPECT_THAT(Taken(), IsEmpty());
  EXPECT_THAT(radio.authorization_answers,
              ElementsAre(Answer{kPrinter, 0x0105, false}, Answer{kPrinter, 6, true},
                          Answer{kPrinter, 7, true}));
}

TEST_F(FakeRadioTest, AnAuthorizationTheProgramLeavesOpenIsRefusedAfterTheTimeOut) {
  using Answer = FakeRadio::AuthorizationAnswer;
  // The program never replies, so at the time-out the desk refuses on its own.
  radio.pairing_listener->AuthorizationRequested(kPrinter, 9);
  context.AdvanceTo(context.settings().request_timeout_ms - 1);
  EXPECT_THAT(radio.authorization_answers, IsEmpty());
  context.AdvanceTo(context.settings().request_timeout_ms);
  EXPECT_THAT(radio.authorization_answers, ElementsAre(Answer{kPrinter, 9, false}));
  // A reply after the time-out reaches the radio no more.
  pairing.OnAuthorizationReply(AuthorizationReply(true, false, 9));
  EXPECT_EQ(radio.authorization_answers.size(), 1u);
}

// The whole driver over the fake radio: virtual ports and the connection test open their channels
// through it, and only what the test makes the radio say moves them on.
class FakeRadioDriverTest : public ::testing::Test {
 protected:
  FakeRadioDriverTest() { driver.ChannelOpened(); }

  static PortRecord Record(std::string_view port, bool own_service) {
    // A client record gets the printer's address and an own service the zero address. Both get the
    // RFCOMM PSM, channel 3 and the 0x1101 UUID used for "Serial Port" elsewhere.
    PortRecord record{*ParsePortName(port), {}};
    record.info.BD_ADDR = own_service ? BD_ADDR{} : kPrinter;
    record.info.PSM = kRfcommPsm;
    record.info.SCN = 3;
    record.info.UUID = UuidFrom16(0x1101);
    record.info.LocalService = own_service;
    record.info.PORTNAME = std::string(port);
    return record;
  }
  // The security mode is written straight into the adapter settings after renumbering, not through
  // kSetSecurityMode. So the offer itself still sees the earlier mode.
  void Offer(std::vector<PortRecord> offered, std::uint32_t security_mode) {
    records.records = std::move(offered);
    ASSERT_EQ(driver.DeviceControl(DriverDevice::kChannel, kRenumeratePorts, {}, 4096).error,
              kErrorSuccess);
    context.adapter().security_mode = security_mode;
  }
  PortState StateOf(std::string_view port) {
    // Dereferences without a check, so it must be used only for ports that were offered.
    return driver.FindPort(*ParsePortName(port))->state();
  }
  std::vector<Bytes> Taken() {
    std::vector<Bytes> sent = std::move(output.to_program);
    output.to_program.clear();
    return sent;
  }

  RecordingOutput output;
  DriverContext context{DriverSettings{}, output};
  FakeRadio radio;
  ListedRecords records;
  FakeLinkKeys keys;
  Driver driver{context, radio, records, keys};
};

// Every ChannelOpened in these tests reports this link.
constexpr LinkQuality kLink{.level = 1, .quality = 200, .rssi = 5, .master = false};

// A registry that others keep busy is no reason to take the ports away.
TEST_F(FakeRadioDriverTest, RecordsThatCannotBeReadAreAnErrorAndThePortsStay) {
  // After a failed read, the driver keeps COM5, the port from the last good read.
  Offer({Record("COM5", false)}, 0);
  records.records.clear();
  records.unreadable = true;
  EXPECT_EQ(driver.DeviceControl(DriverDevice::kChannel, kRenumeratePorts, {}, 4096).error,
            kErrorGenFailure);
  EXPECT_THAT(driver.OfferedPorts(), ElementsAre(*ParsePortName("COM5")));
}

TEST_F(FakeRadioDriverTest, TheLocalNameSetByRequestReachesTheRadio) {
  const std::uint8_t name[] = {'L', 'a', 'b', 'o', 'r', 0};
  ASSERT_EQ(driver.DeviceControl(DriverDevice::kChannel, kSetLocalName, name, 0).error, kErrorSuccess);
  EXPECT_THAT(radio.local_names, ElementsAre("Labor"));
}

struct AccessCase {
  const char* name;
  std::uint32_t mode;
  bool discoverable;
  bool connectable;
};

class FakeRadioAccessTest : public FakeRadioDriverTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(FakeRadioAccessTest, TheSecurityModeTellsTheRadioWhoMayFindAndConnect) {
  const std::uint32_t mode = GetParam().mode;
  // The mode goes in the low byte of a little-endian 32-bit word. Each mode must bring exactly one
  // SetAccess call.
  const std::uint8_t word[] = {static_cast<std::uint8_t>(mode), 0, 0, 0};
  ASSERT_EQ(driver.DeviceControl(DriverDevice::kChannel, kSetSecurityMode, word, 0).error, kErrorSuccess);
  EXPECT_THAT(radio.access, ElementsAre(std::pair{GetParam().discoverable, GetParam().connectable}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FakeRadioAccessTest,
    ::testing::Values(AccessCase{"Open", 0x00, true, true},
                      AccessCase{"Hidden", 0x08, false, true},
                      AccessCase{"NotConnectable", 0x10, true, false},
                      AccessCase{"ClosedWithEverySecurityBit", 0x1F, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeRadioDriverTest, AClientPortOpensAChannelAndCarriesItsBytesBothWays) {
  Offer({Record("COM5", false)}, 0);
  // FakeRadio gives this first channel id 7, which the listener calls below use.
  driver.PortOpened(*ParsePortName("COM5"));
  ASSERT_EQ(radio.opened.size(), 1u);
  EXPECT_EQ(radio.opened[0].address, kPrinter);
  EXPECT_EQ(radio.opened[0].target.psm, kRfcommPsm);
  EXPECT_EQ(radio.opened[0].target.scn, 3);
  EXPECT_FALSE(radio.opened[0].authenticate);
  EXPECT_FALSE(radio.opened[0].test);
  // Written before the channel stands: held until it does.
  driver.FromPort(*ParsePortName("COM5"), Bytes{'A', 'T'});
  EXPECT_THAT(radio.sent, IsEmpty());
  EXPECT_EQ(StateOf("COM5"), PortState::kOpening);

  radio.channel_listener->ChannelOpened(7, kLink);
  EXPECT_EQ(StateOf("COM5"), PortState::kConnected);
  EXPECT_EQ(radio.sent[7], (Bytes{'A', 'T'}));
  const Bytes answer = {'O', 'K'};
  radio.channel_listener->Received(7, answer);
  // Both counters read 2: the two bytes the radio reported sent, and the two received.
  radio.channel_listener->Sent(7, 2);
  EXPECT_EQ(output.to_port["COM5"], answer);
  const VirtualPort& port = *driver.FindPort(*ParsePortName("COM5"));
  EXPECT_EQ(port.bytes_sent(), 2u);
  EXPECT_EQ(port.bytes_received(), 2u);
  // The radio's flow control holds the application back.
  radio.can_send = false;
  // With the radio unable to send, the port must refuse further input from the application.
  EXPECT_FALSE(driver.PortAcceptsInput(*ParsePortName("COM5")));

  driver.PortClosed(*ParsePortName("COM5"));
  EXPECT_THAT(radio.closed, ElementsAre(7u));
}

TEST_F(FakeRadioDriverTest, AnApplicationThatFallsBehindHoldsItsChannelUntilItCatchesUp) {
  Offer({Record("COM5", false)}, 0);
  const PortName com5 = *ParsePortName("COM5");
  driver.PortOpened(com5);
  radio.channel_listener->ChannelOpened(7, kLink);
  // The application's queue takes three more bytes and is then too long.
  output.port_room = 3;
  output.backlogged.insert("COM5");
  // Five bytes arrive with room for 3, so '1', '2' and '3' reach the port, and one hold is asked
  // for.
  radio.channel_listener->Received(7, Bytes{'1', '2', '3', '4', '5'});
  EXPECT_EQ(output.to_port["COM5"], (Bytes{'1', '2', '3'}));
  // Only what reached the application's queue counts as received.
  EXPECT_EQ(driver.FindPort(com5)->bytes_received(), 3u);
  EXPECT_THAT(radio.holds, ElementsAre(std::pair<ChannelId, bool>{7, true}));
  // Bytes arriving on a channel already held ask for no second hold.
  radio.channel_listener->Received(7, Bytes{'6'});
  EXPECT_EQ(radio.holds.size(), 1u);

  output.backlogged.clear();
  // The backlog is gone, so draining releases the channel.
  driver.PortDrained(com5);
  EXPECT_THAT(radio.holds, ElementsAre(std::pair<ChannelId, bool>{7, true}, std::pair<ChannelId, bool>{7, false}));
  // A channel that ended while held is not released; the next one starts unheld.
  output.backlogged.insert("COM5");
  output.port_room = 100;
  radio.channel_listener->Received(7, Bytes{'7'});
  radio.channel_listener->ChannelEnded(7, ChannelEnd::kLinkLost, 0);
  driver.PortDrained(com5);
  // The '7' brings a third hold. Draining after the channel has ended asks for no release, so
  // three entries remain.
  EXPECT_EQ(radio.holds.size(), 3u);
}

TEST_F(FakeRadioDriverTest, ALostLinkIsReportedAndThePortCallsItsDeviceAgain) {
  Offer({Record("COM5", false)}, 0);
  driver.PortOpened(*ParsePortName("COM5"));
  radio.channel_listener->ChannelOpened(7, kLink);
  Taken();
  radio.channel_listener->ChannelEnded(7, ChannelEnd::kLinkLost, 0);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F7 00 08 00 02 06 05 04 03 02 01")));
  EXPECT_EQ(StateOf("COM5"), PortState::kWaiting);
  // Waiting until the retry time makes the port open a second channel.
  context.AdvanceTo(kPortRetryMs);
  EXPECT_EQ(radio.opened.size(), 2u);
}

TEST_F(FakeRadioDriverTest, AChannelTheRadioCannotMakeIsReportedAndRetriedUnlessPairingFailed) {
  Offer({Record("COM5", false), Record("COM6", false)}, 0);
  driver.PortOpened(*ParsePortName("COM5"));
  driver.PortOpened(*ParsePortName("COM6"));
  Taken();
  radio.channel_listener->ChannelEnded(7, ChannelEnd::kFailed, kHciPageTimeout);
  // COM5 has channel 7 and COM6 channel 8. The page time-out leaves COM5 waiting to retry, while
  // the authentication failure leaves COM6 inactive.
  radio.channel_listener->ChannelEnded(8, ChannelEnd::kFailed, kHciAuthenticationFailure);
  // Text message 1 for each; the stack goes idle with the last attempt.
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F7 00 08 00 01 06 05 04 03 02 01"),
                                   Hex("03 EE 00 01 00"),
                                   Hex("03 F7 00 08 00 01 06 05 04 03 02 01")));
  EXPECT_EQ(StateOf("COM5"), PortState::kWaiting);
  EXPECT_EQ(StateOf("COM6"), PortState::kInactive);
}

TEST_F(FakeRadioDriverTest, AnIncomingChannelIsLetInOnlyWhenTheProgramAuthorizesIt) {
  Offer({Record("COM8", true)}, 0x04);
  // The own service waits for a device. The incoming channel is only reported to the program and
  // stays unaccepted until the program's reply.
  driver.PortOpened(*ParsePortName("COM8"));
  EXPECT_EQ(StateOf("COM8"), PortState::kWaiting);
  radio.channel_listener->IncomingChannel(9, kPrinter, {.psm = kRfcommPsm, .scn = 3});
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F1 00 08 06 05 04 03 02 01 00 01")));
  EXPECT_THAT(radio.accepted, IsEmpty());
  driver.FromProgram(Hex("00 07 00 0A 06 05 04 03 02 01 01 00 00 01"));
  EXPECT_THAT(radio.accepted, ElementsAre(9u));
  radio.channel_listener->ChannelOpened(9, kLink);
  EXPECT_EQ(StateOf("COM8"), PortState::kConnected);

  // The remote side closes: the service waits for the next device, which the program refuses.
  radio.channel_listener->ChannelEnded(9, ChannelEnd::kClosed, 0);
  EXPECT_EQ(StateOf("COM8"), PortState::kWaiting);
  radio.channel_listener->IncomingChannel(10, kPrinter, {.psm = kRfcommPsm, .scn = 3});
  // The refusing reply closes channel 10, and the service keeps waiting.
  driver.FromProgram(Hex("00 07 00 0A 06 05 04 03 02 01 00 00 00 02"));
  EXPECT_THAT(radio.closed, ElementsAre(10u));
  EXPECT_EQ(StateOf("COM8"), PortState::kWaiting);
}

TEST_F(FakeRadioDriverTest, AChannelToNoWaitingOwnServiceIsClosed) {
  Offer({Record("COM8", true)}, 0);
  // COM8 was never opened, so no service is waiting, and the channel is closed at once.
  radio.channel_listener->IncomingChannel(9, kPrinter, {.psm = kRfcommPsm, .scn = 3});
  EXPECT_THAT(radio.closed, ElementsAre(9u));
}

TEST_F(FakeRadioDriverTest, TheRadioHearsWhichOwnServicesThePortsOffer) {
  PortRecord own = Record("COM8", true);
  own.info.SCN = 8;
  own.info.ServiceName = "Seriell";
  Offer({Record("COM5", false), own}, 0);
  // Only the own service COM8 is offered, with its channel 8 and its name. Client ports are left
  // out.
  const std::vector<OfferedService> offered = {{{kRfcommPsm, 8, UuidFrom16(0x1101)}, "Seriell"}};
  EXPECT_EQ(radio.offered_services, offered);
  // None while the card is out; the same again when it is back.
  driver.RemoveCard();
  EXPECT_THAT(radio.offered_services, IsEmpty());
  ASSERT_TRUE(driver.InsertCard());
  EXPECT_EQ(radio.offered_services, offered);
  // Offering again without an own service clears the radio's list.
  Offer({Record("COM5", false)}, 0);
  EXPECT_THAT(radio.offered_services, IsEmpty());
}

struct LinkCase {
  const char* name;
  std::uint32_t mode;      // the adapter's security mode
  std::uint32_t security;  // the port record's Security value
  bool authenticate;
  bool encrypt;
};

class FakeRadioLinkTest : public FakeRadioDriverTest, public ::testing::WithParamInterface<LinkCase> {};

// An own service's link follows the adapter's security mode, changed after the ports were offered,
// and its own record.
TEST_P(FakeRadioLinkTest, AnOwnServiceAsksTheRadioForTheLinkTheModeOrItsRecordWants) {
  PortRecord own = Record("COM8", true);
  own.info.Security = GetParam().security;
  Offer({own}, 0);
  const std::uint8_t word[] = {static_cast<std::uint8_t>(GetParam().mode), 0, 0, 0};
  // Setting the mode after the offer must send the services to the radio again with the link the
  // new mode wants. 0x1C, without the bits of modes 0x01 and 0x03, asks for nothing.
  ASSERT_EQ(driver.DeviceControl(DriverDevice::kChannel, kSetSecurityMode, word, 0).error, kErrorSuccess);
  ASSERT_EQ(radio.offered_services.size(), 1u);
  EXPECT_EQ(radio.offered_services[0].authenticate, GetParam().authenticate);
  EXPECT_EQ(radio.offered_services[0].encrypt, GetParam().encrypt);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FakeRadioLinkTest,
    ::testing::Values(LinkCase{"Nothing", 0x00, 0, false, false},
                      LinkCase{"RecordAuthenticates", 0x00, 1, true, false},
                      LinkCase{"RecordEncrypts", 0x00, 3, true, true},
                      LinkCase{"ModeAuthenticates", 0x01, 0, true, false},
                      LinkCase{"ModeEncrypts", 0x03, 0, true, true},
                      LinkCase{"ModeAuthenticatesRecordEncrypts", 0x01, 3, true, true},
                      LinkCase{"ModeWithoutLinkBits", 0x1C, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A client port's link is its record's alone, whatever the adapter's security mode says.
TEST_F(FakeRadioDriverTest, AClientPortAsksTheRadioForTheLinkItsRecordWants) {
  struct Case {
    std::string_view port;
    std::uint32_t security;
    bool authenticate;
    bool encrypt;
  };
  // Security 0 asks for nothing, 1 for authentication, and 3 for authentication and encryption.
  const Case cases[] = {{"COM5", 0, false, false}, {"COM6", 1, true, false}, {"COM7", 3, true, true}};
  std::vector<PortRecord> clients;
  for (const Case& entry : cases) {
    clients.push_back(Record(entry.port, false));
    clients.back().info.Security = entry.security;
  }
  // The adapter asks for both, yet the client channels must follow their records alone.
  Offer(clients, kModeAuthentication | kModeEncryption);
  for (const Case& entry : cases) driver.PortOpened(*ParsePortName(entry.port));
  // One channel is opened per port, in the order opened, so entry i belongs to case i.
  ASSERT_EQ(radio.opened.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(radio.opened[i].authenticate, cases[i].authenticate) << cases[i].port;
    EXPECT_EQ(radio.opened[i].encrypt, cases[i].encrypt) << cases[i].port;
  }
}

TEST_F(FakeRadioDriverTest, TheConnectionTestReportsWhatTheRadioTells) {
  // An authenticated RFCOMM test to the printer's channel 3.
  driver.FromProgram(Hex("00 0C 00 11 00 03 03 06 05 04 03 02 01 00 00 00 00 00 00 00 01"));
  ASSERT_EQ(radio.opened.size(), 1u);
  EXPECT_TRUE(radio.opened[0].test);
  EXPECT_TRUE(radio.opened[0].authenticate);
  EXPECT_EQ(radio.opened[0].target.scn, 3);
  Taken();
  radio.channel_listener->ChannelOpened(7, kLink);
  // A test connection that comes up brings its result and then the idle-stack report.
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F8 00 06 06 05 04 03 02 01"), Hex("03 EE 00 01 00")));
}

// The program waits for a stack-activity report before it lets the user search again.
TEST_F(FakeRadioDriverTest, AFinishedSearchIsAnsweredWithTheIdleStackOnceNothingKeepsItBusy) {
  const Bytes search_finished = Hex("00 0B 00 00");
  // Nothing keeps the stack busy, so the finished search is answered with the idle report at once.
  driver.FromProgram(search_finished);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 EE 00 01 00")));

  // A connection test holds the stack: its end reports the idle stack, the search nothing.
  driver.FromProgram(Hex("00 0C 00 11 00 03 03 06 05 04 03 02 01 00 00 00 00 00 00 00 00"));
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 EE 00 01 01")));
  driver.FromProgram(search_finished);
  EXPECT_THAT(Taken(), IsEmpty());
  radio.channel_listener->ChannelOpened(7, kLink);
  EXPECT_THAT(Taken(), ElementsAre(Hex("03 F8 00 06 06 05 04 03 02 01"), Hex("03 EE 00 01 00")));

  // A forced-busy stack keeps the finished search silent as well.
  driver.ForceStack(true);
  Taken();
  driver.FromProgram(search_finished);
  EXPECT_THAT(Taken(), IsEmpty());
}

}  // namespace
}  // namespace vornik::driver::testing
