/*
 * Tests the scripted driver's virtual ports, its device-control requests and its control verbs, on
 * the same DriverFixture as the byte-protocol tests. DriverPortsTest gives the driver two client
 * port records to the phone, COM5 on SCN 2 and COM6 on SCN 1. It reads port state out of the
 * binary table that kGetVcomStatus returns. Parameterized tables check request answers and error
 * codes per device, and how control words parse into commands or error texts. Changed records
 * reach the driver only through Restart or a kRenumeratePorts request.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driver/driver_requests.h"
#include "platform/param_name.h"
#include "sim/driver_fixture.h"

namespace vornik::sim::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Builds a client record to the phone on PSM 3 with the 16-bit UUID 0x1101. The port must be a
// name that ParsePortName accepts, since its result is dereferenced. A security of 1 makes the
// connection ask for the PIN first.
PortRecord ClientRecord(std::string_view port, std::uint8_t scn, std::uint32_t security = 0) {
  PortRecord record{*ParsePortName(port), {}};
  record.info.BD_ADDR = kPhone;
  record.info.PSM = 3;
  record.info.SCN = scn;
  record.info.UUID = UuidFrom16(0x1101);
  record.info.Security = security;
  record.info.PORTNAME = std::string(port);
  return record;
}

// The raw bytes of a text, without a terminator.
Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class DriverPortsTest : public ::testing::Test, public DriverFixture {
 protected:
  // The base constructor has already started the driver with no records, so it is restarted once
  // the two records are in place.
  DriverPortsTest() {
    records.records = {ClientRecord("COM5", 2), ClientRecord("COM6", 1)};
    Restart();
  }

  // Defaults to the channel device and a 4096-byte capacity, far more than the status table and
  // port lists these tests read.
  DeviceControlReply Control(std::uint32_t code, const Bytes& input = {},
                             std::uint32_t capacity = 4096,
                             DriverDevice device = DriverDevice::kChannel) {
    return driver->DeviceControl(device, code, input, capacity);
  }

  // The status entry of the port with this number.
  Bytes StatusEntry(std::uint16_t number) {
    // The table is an 8-byte header followed by 32-byte entries. An entry matches when its 16-bit
    // port number, stored low byte first at offsets 2 and 3, equals number. Offset 4 holds the
    // state the tests check: 1 while opening, 3 while closing, 2 once connected, 4 after a link
    // loss or a failed page, and 0 when unused.
    const Bytes status = Control(kGetVcomStatus).output;
    for (std::size_t at = 8; at + 32 <= status.size(); at += 32) {
      if (status[at + 2] == number && status[at + 3] == 0) {
        return Bytes(status.begin() + static_cast<std::ptrdiff_t>(at),
                     status.begin() + static_cast<std::ptrdiff_t>(at + 32));
      }
    }
    // No match gives an empty entry, so a following .at(4) throws and fails the test.
    return {};
  }

  static PortName Port(std::string_view name) { return *ParsePortName(name); }
};

TEST_F(DriverPortsTest, APortConnectsPassesBytesAndCountsThem) {
  EXPECT_THAT(driver->OfferedPorts(), ElementsAre(Port("COM5"), Port("COM6")));
  output.to_program.clear();
  driver->PortOpened(Port("COM5"));
  EXPECT_THAT(output.to_program, ElementsAre(Hex("03 EE 00 01 01")));
  EXPECT_EQ(StatusEntry(5).at(4), 1);  // opening
  // The phone's 600 ms connect delay ends the opening.
  EXPECT_THAT(AdvanceBy(600), ElementsAre(Hex("03 EE 00 01 00")));

  Write(Port("COM5"), AsBytes("Hallo"));
  EXPECT_EQ(output.to_port["COM5"], AsBytes("Hallo"));
  // The two 05 fields count the five bytes of "Hallo"; E6 and 07 are the phone's scenario link
  // quality 230 and rssi 7.
  EXPECT_EQ(StatusEntry(5), Hex("00 00 05 00 02 00 00 00 05 00 00 00 05 00 00 00 " +
                                std::string(kPhoneHex) + " 02 00 E6 00 07 00 01 00 00 00"));

  driver->PortClosed(Port("COM5"));
  EXPECT_EQ(StatusEntry(5).at(4), 3);  // closing
  // Closing takes effect within 200 ms of virtual time.
  AdvanceBy(200);
  EXPECT_EQ(StatusEntry(5).at(4), 0);
}

TEST_F(DriverPortsTest, StatusTableStartsWithTheChannelAndTheDriverTime) {
  AdvanceBy(1234);
  const Bytes status = Control(kGetVcomStatus).output;
  // Three entries: the channel first, then COM5 and COM6.
  ASSERT_EQ(status.size(), 8u + 3 * 32);
  // The header starts with the entry count 3, then the clock: 0x04D2 is 1234, the milliseconds
  // advanced, stored low byte first.
  EXPECT_EQ(Bytes(status.begin(), status.begin() + 8), Hex("03 00 00 00 D2 04 00 00"));
  // The channel's entry carries port number 0x63 = 99.
  EXPECT_EQ(Bytes(status.begin() + 8, status.begin() + 40),
            Hex("00 00 63 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "34 12 34 12 00 00 00 00"));
  EXPECT_EQ(StatusEntry(6), Hex("00 00 06 00 00 00 00 00 00 00 00 00 00 00 00 00 " +
                                std::string(kPhoneHex) + " 00 00 34 12 34 12 00 00 00 00"));
}

TEST_F(DriverPortsTest, BytesWrittenBeforeTheConnectionGoOutOnceItStands) {
  driver->PortOpened(Port("COM6"));
  Write(Port("COM6"), AsBytes("AT\r"));
  // The connection does not stand yet, so nothing comes back.
  EXPECT_TRUE(output.to_port["COM6"].empty());
  AdvanceBy(600);
  // After the 600 ms connect delay, the held AT command reaches the scenario's modem service on
  // SCN 1, which echoes it and appends its reply.
  EXPECT_EQ(output.to_port["COM6"], AsBytes("AT\r\r\nOK\r\n"));
}

TEST_F(DriverPortsTest, AnAuthenticatedPortAsksForThePinFirst) {
  // kRenumeratePorts makes the running driver take the new list, with authentication on COM5.
  records.records = {ClientRecord("COM5", 2, 1)};
  Control(kRenumeratePorts);
  output.to_program.clear();
  driver->PortOpened(Port("COM5"));
  // Advancing by zero runs what fell due, as the fixture's helpers do, so the PIN request is
  // collected too.
  driver->AdvanceTo(driver->now());
  EXPECT_THAT(output.to_program,
              ElementsAre(Hex("03 EE 00 01 01"), Hex(std::string("03 F0 00 06 ") + kPhoneHex)));
  // The answer's PIN is accepted, so the connection completes after the 600 ms delay.
  Send(std::string("00 06 00 18 01 ") + kPhoneHex +
       " 31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00 00");
  AdvanceBy(600);
  EXPECT_EQ(StatusEntry(5).at(4), 2);
}

TEST_F(DriverPortsTest, APortToADeviceOutOfRangeReportsTextMessageOneAndWaits) {
  PortRecord away = ClientRecord("COM7", 1);
  // The address of the scenario device that comes into range only after 100 s, in reversed byte
  // order.
  away.info.BD_ADDR = {0x8C, 0x11, 0x4A, 0xE0, 0x20, 0x00};
  records.records = {away};
  Control(kRenumeratePorts);
  driver->PortOpened(Port("COM7"));
  // Paging fails after 5120 ms, as for the unknown device in the name test, so the port reports
  // text message 1 and waits in state 4.
  EXPECT_THAT(AdvanceBy(5120),
              ElementsAre(Hex("03 EE 00 01 00"), Hex("03 F7 00 08 00 01 8C 11 4A E0 20 00")));
  EXPECT_EQ(StatusEntry(7).at(4), 4);
}

TEST_F(DriverPortsTest, LinkLossBreaksTheConnectionWithTextMessageTwo) {
  driver->PortOpened(Port("COM5"));
  AdvanceBy(600);
  EXPECT_THAT(Ctl({"link-loss", "00-0A-3A-12-34-56"}),
              ElementsAre(Hex(std::string("03 F7 00 08 00 02 ") + kPhoneHex)));
  EXPECT_TRUE(last_reply.ok);
  EXPECT_EQ(StatusEntry(5).at(4), 4);
  // With the link already gone, the verb finds nothing to break and reports failure.
  Ctl({"link-loss", "00-0A-3A-12-34-56"});
  EXPECT_FALSE(last_reply.ok);
}

TEST_F(DriverPortsTest, RenumerateKeepsUnchangedPortsAndDropsRemovedOnes) {
  driver->PortOpened(Port("COM5"));
  AdvanceBy(600);
  // COM5 stays, COM6 is removed and COM8 is added; COM5 remains connected across the renumeration.
  records.records = {ClientRecord("COM5", 2), ClientRecord("COM8", 1)};
  EXPECT_EQ(Control(kRenumeratePorts).error, kErrorSuccess);
  EXPECT_THAT(driver->OfferedPorts(), ElementsAre(Port("COM5"), Port("COM8")));
  EXPECT_EQ(StatusEntry(5).at(4), 2);
}

struct Request {
  const char* name;
  DriverDevice device;
  std::uint32_t code;
  const char* input;
  std::uint32_t capacity;
  std::uint32_t error;
  const char* output;
};

class DeviceControlTest : public ::testing::TestWithParam<Request>, public DriverFixture {};

TEST_P(DeviceControlTest, AnswersWithTheDocumentedSizes) {
  records.records = {ClientRecord("COM5", 2)};
  // Parameterized tests do not derive from DriverPortsTest, so the record for COM5 is installed
  // and the driver restarted here.
  Restart();
  const Request& request = GetParam();
  const DeviceControlReply reply =
      driver->DeviceControl(request.device, request.code, Hex(request.input), request.capacity);
  EXPECT_EQ(reply.error, request.error);
  EXPECT_EQ(reply.output, Hex(request.output));
}

// Short names for the device column of the table.
constexpr DriverDevice kNt = DriverDevice::kChannel;
constexpr DriverDevice kVxd = DriverDevice::kKolvoVxd;

// The port list is 15 bytes with its terminator: a capacity of 15 fits exactly, and 14 is refused
// rather than cut.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceControlTest,
    ::testing::Values(
        Request{"StartSetup", kNt, kStartSetup, "", 1, kErrorSuccess, "00"},
        Request{"FirmwareVersion", kNt, kReadFirmwareVersion, "", 256, kErrorSuccess,
                "31 2E 31 36 2E 31 33"},
        Request{"GetSecurityMode", kNt, kGetSecurityMode, "", 4, kErrorSuccess, "00 00 00 00"},
        Request{"SetSecurityModeShortInput", kNt, kSetSecurityMode, "05 00 00", 0,
                kErrorInvalidParameter, ""},
        Request{"GetPin", kNt, kGetPin, "", 17, kErrorSuccess,
                "30 30 30 30 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        Request{"SetPinShortInput", kNt, kSetPin, "31 32", 0, kErrorInvalidParameter, ""},
        Request{"SetLocalNameEmpty", kNt, kSetLocalName, "", 0, kErrorInvalidParameter, ""},
        Request{"InformOfStartWrongInput", kNt, kInformOfStart, "01 02 03", 0,
                kErrorInvalidParameter, ""},
        Request{"PortListOnTheChannel", kNt, kGetPortList, "", 4095, kErrorInvalidFunction, ""},
        Request{"PortListOnKolvoVxd", kVxd, kGetPortList, "", 4095, kErrorSuccess,
                "43 4F 4D 31 2C 4C 50 54 31 2C 43 4F 4D 35 00"},
        Request{"PortListInItsExactSize", kVxd, kGetPortList, "", 15, kErrorSuccess,
                "43 4F 4D 31 2C 4C 50 54 31 2C 43 4F 4D 35 00"},
        // A cut list would name a port that is not there.
        Request{"PortListIntoTooSmallBuffer", kVxd, kGetPortList, "", 14,
                kErrorInsufficientBuffer, ""},
        Request{"UnknownCode", kNt, 0x222FFF, "", 0, kErrorInvalidFunction, ""},
        Request{"SarnetRequest", DriverDevice::kSarnetVxd, 0x222003, "01 00 00 00", 0,
                kErrorSuccess, ""},
        Request{"VcomStatusOnSarnetVxd", DriverDevice::kSarnetVxd, kGetVcomStatus, "", 4096,
                kErrorInvalidFunction, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverPortsTest, SettingsWrittenByRequestsAreReadBack) {
  EXPECT_EQ(Control(kSetSecurityMode, Hex("05 00 00 00")).error, kErrorSuccess);
  EXPECT_EQ(Control(kGetSecurityMode).output, Hex("05 00 00 00"));
  EXPECT_EQ(
      Control(kSetPin, Hex("34 37 31 31 00 00 00 00 00 00 00 00 00 00 00 00 00")).error,
      kErrorSuccess);
  EXPECT_EQ(Control(kGetPin).output,
            Hex("34 37 31 31 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  // A name set through a request is what the HCI local-name read returns at bytes 10 to 12.
  Control(kSetLocalName, Hex("50 43 00"));
  const std::vector<Bytes> name = Send("00 04 00 04 0C 14 00 00");
  EXPECT_EQ(Bytes(name.at(0).begin() + 10, name.at(0).begin() + 13), Hex("50 43 00"));
  // Authentication in the security mode makes a connection test ask for the PIN.
  EXPECT_THAT(Send(std::string("00 0C 00 11 00 03 02 ") + kPhoneHex + " 00 00 01 00 00 00 01 00"),
              ElementsAre(Hex("03 EE 00 01 01"), Hex(std::string("03 F0 00 06 ") + kPhoneHex)));
}

TEST_F(DriverPortsTest, CtlVerbsSendTheirMessages) {
  EXPECT_THAT(Ctl({"pin-request", "00-0A-3A-12-34-56"}),
              ElementsAre(Hex(std::string("03 F0 00 06 ") + kPhoneHex)));
  EXPECT_THAT(Ctl({"authorization-request", "00-0A-3A-12-34-56", "5"}),
              ElementsAre(Hex(std::string("03 F1 00 08 ") + kPhoneHex + " 00 05")));
  // The phone's connection waits in the radio until the program has answered.
  Ctl({"state"});
  EXPECT_THAT(last_reply.text, HasSubstr("radio: authorization 5 from 00-0A-3A-12-34-56: waiting"));
  // The program's answer to authorization 5 releases the phone's waiting connection.
  Send(std::string("00 07 00 0A ") + kPhoneHex + " 01 00 00 05");
  EXPECT_THAT(Ctl({"text-message", "2", "00-0A-3A-12-34-56"}),
              ElementsAre(Hex(std::string("03 F7 00 08 00 02 ") + kPhoneHex)));
  EXPECT_THAT(Ctl({"stack", "busy"}), ElementsAre(Hex("03 EE 00 01 01")));
  EXPECT_THAT(Ctl({"stack", "idle"}), ElementsAre(Hex("03 EE 00 01 00")));
  // Callback numbers run from 1 to 6, and only callback 3 takes a flag, as the parse table below
  // checks.
  Ctl({"callback", "3", "0"});
  EXPECT_THAT(output.callbacks, ElementsAre(std::pair<std::uint8_t, bool>{3, false}));
  Ctl({"state"});
  EXPECT_THAT(last_reply.text, HasSubstr("authorization 5 for 00-0A-3A-12-34-56: accepted"));
  EXPECT_THAT(last_reply.text, Not(HasSubstr("waiting")));
  // COM5 is listed although it was never opened in this test.
  EXPECT_THAT(last_reply.text, HasSubstr("port COM5: not in use"));
}

TEST_F(DriverPortsTest, CallbackWithoutARegisteredProgramIsRefused) {
  // With no program registered, the callback verb has nobody to call.
  output.library_present = false;
  Ctl({"callback", "1"});
  EXPECT_FALSE(last_reply.ok);
  EXPECT_THAT(last_reply.text, HasSubstr("no program is registered"));
}

TEST_F(DriverPortsTest, RemovedCardTakesCom99AndThePortsAlongUntilItIsBack) {
  // Removing the card withdraws the ports, silences the byte channel, and fails status requests
  // and control verbs until insert-card.
  Ctl({"remove-card"});
  EXPECT_THAT(driver->OfferedPorts(), IsEmpty());
  EXPECT_FALSE(driver->CardPresent());
  EXPECT_THAT(Send("00 15 00 00"), IsEmpty());
  EXPECT_EQ(Control(kGetVcomStatus).error, kErrorGenFailure);
  Ctl({"pin-request", "00-0A-3A-12-34-56"});
  EXPECT_FALSE(last_reply.ok);

  Ctl({"insert-card"});
  EXPECT_TRUE(last_reply.ok);
  // Insertion restores the ports from the unchanged records.
  EXPECT_THAT(driver->OfferedPorts(), ElementsAre(Port("COM5"), Port("COM6")));
  EXPECT_THAT(Send("00 15 00 00"), ElementsAre(Hex("03 F6 00 01 00")));
}

struct CtlWords {
  std::vector<std::string> words;
  const char* error;  // empty: the words parse
};

class CtlParseTest : public ::testing::TestWithParam<CtlWords> {};

TEST_P(CtlParseTest, TakesGoodWordsAndNamesTheProblemOfBadOnes) {
  const CtlParse parse = ParseCtlCommand(GetParam().words);
  // An empty expected error means the words must parse; otherwise the error text must contain it.
  if (*GetParam().error == '\0') {
    EXPECT_TRUE(parse.command) << parse.error;
  } else {
    EXPECT_FALSE(parse.command);
    EXPECT_THAT(parse.error, HasSubstr(GetParam().error));
  }
}

// Each row pairs words with the error text that kind of bad word gives, including the range limits
// 65535 for authorization numbers and 255 for error numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, CtlParseTest,
    ::testing::Values(CtlWords{{"pin-request", "00-0A-3A-12-34-56"}, ""},
                      CtlWords{{"authorization-request", "00-0a-3a-12-34-56", "65535"}, ""},
                      CtlWords{{"callback", "3", "0"}, ""}, CtlWords{{"state"}, ""},
                      CtlWords{{}, "no verb given"},
                      CtlWords{{"frobnicate"}, "unknown verb \"frobnicate\""},
                      CtlWords{{"pin-request"}, "pin-request: wrong number of arguments"},
                      CtlWords{{"pin-request", "00-11"}, "\"00-11\" is not an address"},
                      CtlWords{{"authorization-request", "00-0A-3A-12-34-56", "65536"},
                               "is not a number from 0 to 65535"},
                      CtlWords{{"text-message", "x", "00-0A-3A-12-34-56"}, "\"x\" is not a number"},
                      CtlWords{{"stack", "maybe"}, "\"maybe\" is not busy or idle"},
                      CtlWords{{"callback", "7"}, "is not a callback number from 1 to 6"},
                      CtlWords{{"callback", "4", "1"}, "only callback 3 takes a flag"},
                      CtlWords{{"state", "now"}, "state: wrong number of arguments"},
                      CtlWords{{"fail", "DIOC_KOLVO_GET_PIN", "0x1F", "always"}, ""},
                      CtlWords{{"fail", "INQUIRY", "256"}, "is not an error number up to 255"},
                      CtlWords{{"fail", "SDP", "4", "0"}, "is not a count from 1 to 65535"},
                      CtlWords{{"fail", "FORMAT_DISK", "5"}, "is not a device-control request"},
                      CtlWords{{"rename", "00-0A-3A-12-34-56", "Anna's Handy"}, ""},
                      CtlWords{{"class", "00-0A-3A-12-34-56", "0x1000000"},
                               "is not a Class of Device"},
                      CtlWords{{"connect", "00-0A-3A-12-34-56", "COM99"},
                               "\"COM99\" is not a port name"},
                      CtlWords{{"traffic", "COM5", "sideways", "10"}, "is not in or out"},
                      CtlWords{{"traffic", "LPT2", "out", "0"}, ""}),
    [](const auto& info) {
      // Each word is followed by a space. An empty list gives an empty string, so that case is
      // named NoWords instead.
      std::string words;
      for (const std::string& word : info.param.words) words += word + " ";
      return words.empty() ? std::string("NoWords") : vornik::testing::ParamName(words);
    });

}  // namespace
}  // namespace vornik::sim::testing
