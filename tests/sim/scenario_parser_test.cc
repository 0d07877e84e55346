/*
 * Checks ParseScenario, which turns scenario JSON into a ScenarioParse holding either a Scenario
 * or an error text. The default scenario is checked for its office devices. A hand-written
 * document covers every device field and how its values are converted. A table of bad documents
 * checks that each refusal message starts with the path of the offending field, such as
 * devices[0].address, and leaves the scenario empty. Further tests cover timeline commands in text
 * and array form and the byte limit on device names.
 */
#include "sim/scenario_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "driver/radio_forms.h"
#include "sim/default_scenario.h"

namespace vornik::sim {

using driver::AddressText;
using driver::BD_ADDR;
using driver::IsHcrpService;
using driver::kBluetoothBaseUuid;
using driver::kServiceTypeHcrp;
using driver::kServiceTypeUnknown;
namespace {

using ::testing::HasSubstr;

// The default scenario has at least ten devices, and AddressText writes the adapter address most
// significant byte first.
TEST(ScenarioParserTest, DefaultScenarioHoldsTheOfficeDevices) {
  const ScenarioParse parse = ParseScenario(DefaultScenarioJson());
  ASSERT_TRUE(parse.scenario) << parse.error;
  const Scenario& scenario = *parse.scenario;
  EXPECT_GE(scenario.devices.size(), 10u);
  EXPECT_EQ(AddressText(scenario.adapter.address), "00-10-60-A3-7B-21");

  int nameless = 0;
  int hcrp_printers = 0;
  int vendor_services = 0;
  for (const ScenarioDevice& device : scenario.devices) {
    if (device.name.empty()) ++nameless;
    for (const ScenarioService& service : device.services) {
      // A service counts as an HCRP printer only when its type and its UUID both say HCRP.
      if (service.type == kServiceTypeHcrp && IsHcrpService(service.uuid)) ++hcrp_printers;
      // A vendor UUID differs from the base UUID beyond the alias bytes.
      const bool vendor = !std::equal(service.uuid.begin() + 4, service.uuid.end(),
                                      kBluetoothBaseUuid.begin() + 4);
      if (vendor && service.type == kServiceTypeUnknown) ++vendor_services;
    }
  }
  // The default scenario must have exactly one nameless device, exactly one HCRP printer, and at
  // least one service with a vendor UUID and unknown type.
  EXPECT_EQ(nameless, 1);
  EXPECT_EQ(hcrp_printers, 1);
  EXPECT_GE(vendor_services, 1);
}

TEST(ScenarioParserTest, ReadsEveryFieldOfADevice) {
  // The document contains a // comment, so this also shows the parser accepts comments. Numbers
  // may be given either as JSON numbers or as hex text.
  const ScenarioParse parse = ParseScenario(R"({
    // comments are allowed
    "adapter": {"address": "00-10-60-A3-7B-21", "name": "Karte", "security_mode": 5,
                "features": "FFFF0F0008080000", "hcrp": false, "system_ports": ["COM3"]},
    "devices": [{
      "address": "00-0A-3A-12-34-56", "class": "0x5A020C", "name": "Büro",
      "page_scan_repetition_mode": 2, "page_scan_mode": 1, "clock_offset": 4660,
      "in_range": [{"from": 1.5, "until": 60}, {"from": 120}],
      "name_status": 4, "pin": "1234", "authentication": true,
      "connection_test": {"result": "failed", "code": "0x0305"},
      "link": {"level": 1, "quality": 200, "master": false},
      "sdp": {"status": 0, "delay_ms": 50, "services": [
        {"uuid": "0x1126", "type": "hcrp", "data_psm": 4097, "control_psm": 4099,
         "notification_psm": 4101, "hcrp_texts": ["a", "b"]},
        {"uuid": "5A1E9F30-7C2B-4D5E-9A61-0E3B2C4D5F60", "type": 7, "psm": "0x1011",
         "handle": 65540, "behaviour": "modem"}
      ]}
    }]
  })");
  ASSERT_TRUE(parse.scenario) << parse.error;
  const ScenarioAdapter& adapter = parse.scenario->adapter;
  EXPECT_EQ(adapter.name, "Karte");
  EXPECT_EQ(adapter.security_mode, 5u);
  EXPECT_FALSE(adapter.hcrp);
  EXPECT_EQ(adapter.system_ports, std::vector<std::string>{"COM3"});

  const ScenarioDevice& device = parse.scenario->devices.at(0);
  // Address text is stored lowest byte first: 00-0A-3A-12-34-56 gives {0x56, 0x34, 0x12, 0x3A,
  // 0x0A, 0x00}. Class 0x5A020C likewise gives {0x0C, 0x02, 0x5A}.
  EXPECT_EQ(device.address, (BD_ADDR{0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00}));
  EXPECT_EQ(device.class_of_device, (std::array<std::uint8_t, 3>{0x0C, 0x02, 0x5A}));
  EXPECT_EQ(device.name, "Büro");
  EXPECT_EQ(device.page_scan_repetition_mode, 2);
  EXPECT_EQ(device.clock_offset, 4660);
  ASSERT_EQ(device.in_range.size(), 2u);
  // Range times are seconds turned into milliseconds, so 1.5 gives 1500 and 60 gives 60000. A
  // range without "until" has no end.
  EXPECT_EQ(device.in_range[0].from_ms, 1500u);
  EXPECT_EQ(device.in_range[0].until_ms, 60000u);
  EXPECT_FALSE(device.in_range[1].until_ms);
  EXPECT_EQ(device.pin, "1234");
  ASSERT_TRUE(device.connection_test);
  EXPECT_EQ(device.connection_test->outcome, TestOutcome::kFailed);
  // The code given as the hex text 0x0305 is stored as its value.
  EXPECT_EQ(device.connection_test->code, 0x0305);
  EXPECT_FALSE(device.link.master);

  ASSERT_EQ(device.services.size(), 2u);
  const ScenarioService& printer = device.services[0];
  EXPECT_EQ(printer.control_psm, 4099);
  EXPECT_EQ(printer.hcrp_texts[1], "b");
  // The printer names no behaviour or handle, and it comes out as kSink with handle 0x10000. The
  // vendor service's "modem" gives kModem.
  EXPECT_EQ(printer.behaviour, ServiceBehaviour::kSink);
  EXPECT_EQ(printer.handle, 0x10000u);
  const ScenarioService& vendor = device.services[1];
  // The numeric type 7 is kept as given. A full 128-bit UUID text is stored in written order, with
  // first byte 0x5A and last byte 0x60.
  EXPECT_EQ(vendor.type, 7);
  EXPECT_EQ(vendor.psm, 0x1011);
  EXPECT_EQ(vendor.uuid[0], 0x5A);
  EXPECT_EQ(vendor.uuid[15], 0x60);
  EXPECT_EQ(vendor.behaviour, ServiceBehaviour::kModem);
}

// One document that must be refused, and a text its error must contain.
struct BadScenario {
  const char* json;
  const char* error;
};

class BadScenarioTest : public ::testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarioTest, IsRefusedNamingFieldAndProblem) {
  const ScenarioParse parse = ParseScenario(GetParam().json);
  // The error is matched as a substring, so "not valid JSON: " leaves room for the parser's own
  // detail after it.
  EXPECT_FALSE(parse.scenario);
  EXPECT_THAT(parse.error, HasSubstr(GetParam().error));
}

// The expected problem as a test name: its letters and digits, each word capitalised.
std::string ProblemName(const ::testing::TestParamInfo<BadScenario>& info) {
  // Every run of non-alphanumeric characters starts a new word, whose first letter is upper-cased,
  // and the index keeps names unique. For example, "devices: is missing" at index 2 becomes
  // DevicesIsMissing_2.
  std::string name;
  bool word_start = true;
  for (const char* c = info.param.error; *c != '\0'; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c))) {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    word_start = false;
  }
  return name + "_" + std::to_string(info.index);
}

// Every error begins with the path to the offending field. Addresses differing only in case count
// as duplicates, and a key repeated in one object is refused at any level. Timeline actions are
// checked as ctl commands.
INSTANTIATE_TEST_SUITE_P(
    Table, BadScenarioTest,
    ::testing::Values(
        BadScenario{R"({"devices": [)", "not valid JSON: "},
        BadScenario{R"([])", "top level: must be an object"},
        BadScenario{R"({})", "devices: is missing"},
        BadScenario{R"({"devices": {}})", "devices: must be an array"},
        BadScenario{R"({"devices": [{"address": "00-11"}]})",
                    "devices[0].address: must be an address text"},
        BadScenario{R"({"devices": [{"address": "FF-FF-FF-FF-FF-FF"}]})",
                    "devices[0].address: must not be all 00 or all FF"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56"},
                                    {"address": "00-0a-3a-12-34-56"}]})",
                    "devices[1].address: is used by an earlier device too"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "nmae": "x"}]})",
                    "devices[0].nmae: unknown field"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "class": -1}]})",
                    "devices[0].class: must be a number from 0 to 16777215"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "name": 7}]})",
                    "devices[0].name: must be a text"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "in_range":
                        [{"from": 10, "until": 5}]}]})",
                    "devices[0].in_range[0].until: must be later than from"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "connection_test":
                        {"result": "failed"}}]})",
                    "devices[0].connection_test.code: is missing"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "connection_test":
                        {"result": "maybe"}}]})",
                    "devices[0].connection_test.result: must be one of connected, failed"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "sdp": {"services":
                        [{"uuid": "0x1101", "type": "rfcomm", "scn": 31}]}}]})",
                    "devices[0].sdp.services[0].scn: must be a number from 1 to 30"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "sdp": {"services":
                        [{"uuid": "0x1126", "type": "hcrp", "data_psm": 1}]}}]})",
                    "devices[0].sdp.services[0].control_psm: is missing"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "sdp": {"services":
                        [{"uuid": "1101"}]}}]})",
                    "devices[0].sdp.services[0].uuid: must be a UUID"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "sdp": {"services":
                        [{"uuid": "0x1101", "type": "serial"}]}}]})",
                    "devices[0].sdp.services[0].type: must be unknown, rfcomm"},
        BadScenario{R"({"adapter": {"features": "FF FF"}, "devices": []})",
                    "adapter.features: must be 8 bytes in hex"},
        BadScenario{R"({"adapter": {"pin": "12345678901234567"}, "devices": []})",
                    "adapter.pin: is longer than 16 bytes"},
        BadScenario{R"({"adapter": {"system_ports": ["COM99"]}, "devices": []})",
                    "adapter.system_ports[0]: must be a port name"},
        BadScenario{R"({"devices": [{"address": "00-0A-3A-12-34-56", "pin": "1", "pin": "2"}]})",
                    "the field \"pin\" is given twice in one object"},
        BadScenario{R"({"devices": [], "devices": []})",
                    "the field \"devices\" is given twice in one object"},
        BadScenario{R"({"devices": [], "timeline": [{"do": "remove-card"}]})",
                    "timeline[0].at: is missing"},
        BadScenario{R"({"devices": [], "timeline": [{"at": 1, "do": "pin-request 00-11"}]})",
                    "timeline[0].do: pin-request: \"00-11\" is not an address"},
        BadScenario{R"({"devices": [], "timeline": [{"at": 1, "do": ["fail", "NO_SUCH", "5"]}]})",
                    "timeline[0].do: fail: \"NO_SUCH\" is not a device-control request"},
        BadScenario{R"({"devices": [], "timeline": [{"at": 1, "do": 5}]})",
                    "timeline[0].do: must be a ctl command"}),
    ProblemName);

// The text form is split on runs of spaces, so the double space does no harm, while the array form
// keeps "Anna's Handy" as one word. The "at" value 1.5 becomes 1500 ms.
TEST(ScenarioParserTest, TimelineEventsKeepTheirWordsAndCommands) {
  const ScenarioParse parse = ParseScenario(R"({"devices": [], "timeline": [
      {"at": 1.5, "do": "fail  RENUMERATE_PORTS 31 always"},
      {"at": 2, "do": ["rename", "00-0A-3A-12-34-56", "Anna's Handy"]}]})");
  ASSERT_TRUE(parse.scenario) << parse.error;
  const std::vector<TimelineEvent>& timeline = parse.scenario->timeline;
  ASSERT_EQ(timeline.size(), 2u);
  EXPECT_EQ(timeline[0].at_ms, 1500u);
  EXPECT_EQ(timeline[0].command.verb, CtlVerb::kFail);
  EXPECT_EQ(timeline[0].command.text, "RENUMERATE_PORTS");
  EXPECT_EQ(timeline[0].command.value, 31u);
  EXPECT_EQ(timeline[0].command.count, kFailAlways);
  EXPECT_EQ(timeline[1].command.verb, CtlVerb::kRename);
  EXPECT_EQ(timeline[1].command.text, "Anna's Handy");
}

TEST(ScenarioParserTest, NameOfTheHciLimitIsTakenAndOneMoreByteIsNot) {
  // Builds a scenario with one device whose name is `bytes` copies of 'n'.
  const auto scenario_with_name = [](std::size_t bytes) {
    return std::string(R"({"devices": [{"address": "00-0A-3A-12-34-56", "name": ")") +
           std::string(bytes, 'n') + "\"}]}";
  };
  // A name may be 248 bytes long; one more byte is refused with a message naming the limit.
  EXPECT_TRUE(ParseScenario(scenario_with_name(248)).scenario);
  EXPECT_THAT(ParseScenario(scenario_with_name(249)).error,
              HasSubstr("devices[0].name: is longer than 248 bytes"));
}

}  // namespace
}  // namespace vornik::sim
