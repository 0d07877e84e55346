#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_doubles.h"
#include "sim/scenario_parser.h"
#include "sim/scripted_driver.h"

namespace vornik::sim::testing {

using namespace ::vornik::driver;
using namespace ::vornik::driver::testing;

// A small radio environment: a phone with a serial port and a modem, a printer, a device that
// comes into range only after 100 s.
inline constexpr std::string_view kTestScenario = R"({
  "adapter": {"address": "00-10-60-A3-7B-21", "name": "Kolvo", "revision": "Rev 1\r\n",
              "firmware": "1.16.13", "features": "FF FF 0F 00 08 08 00 00", "pin": "0000",
              "system_ports": ["COM1", "LPT1"]},
  "devices": [
    {"address": "00-0A-3A-12-34-56", "class": "0x520204", "name": "Handy", "clock_offset": "0x1234",
     "inquiry_response_ms": 300, "name_delay_ms": 200, "pin": "1234", "connect_delay_ms": 600,
     "link": {"level": 2, "quality": 230, "rssi": 7, "master": true},
     "sdp": {"delay_ms": 800, "services": [
       {"uuid": "0x1101", "type": "rfcomm", "scn": 2, "name": "COM", "handle": "0x10001"},
       {"uuid": "0x1103", "type": "rfcomm", "scn": 1, "name": "DUN", "behaviour": "modem"},
       {"uuid": "0x1105", "type": "obex-push", "scn": 9, "name": "Push", "formats": "0x03"},
       {"uuid": "0x1126", "type": "hcrp", "name": "Print", "data_psm": "0x1001",
        "control_psm": "0x1003", "notification_psm": "0x1005", "hcrp_texts": ["x", "", ""]},
       {"uuid": "0x1200", "psm": "0x1007", "name": "ID", "handle": "0x10005"}
     ]}},
    {"address": "00-0B-24-90-D7-1A", "class": "0x000100", "inquiry_response_ms": 1400,
     "sdp": {"status": 4}},
    {"address": "00-20-E0-4A-11-8C", "inquiry_response_ms": 600, "in_range": [{"from": 100}]}
  ]
})";

inline constexpr BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
inline constexpr char kPhoneHex[] = "56 34 12 3A 0A 00";

inline Scenario TestScenario() { return *ParseScenario(kTestScenario).scenario; }

// The program's side of the driver: sends byte strings, moves the virtual clock and collects the
// driver's answers in between.
class DriverFixture {
 public:
  DriverFixture() { Restart(); }

  void Restart(Scenario scenario = TestScenario()) {
    scripted = std::make_unique<ScriptedDriver>(std::move(scenario), output, records, link_keys);
    driver = &scripted->core();
    driver->ChannelOpened();
  }

  // The answers that follow the bytes at once, the radio's included: the shell runs what fell due
  // after every event.
  std::vector<Bytes> Send(std::string_view hex) {
    output.to_program.clear();
    driver->FromProgram(Hex(hex));
    driver->AdvanceTo(driver->now());
    return output.to_program;
  }
  // Bytes an application writes on a virtual port, with what follows them at once.
  void Write(const PortName& port, std::span<const std::uint8_t> bytes) {
    driver->FromPort(port, bytes);
    driver->AdvanceTo(driver->now());
  }
  // The messages that become due when the clock moves on by `ms`.
  std::vector<Bytes> AdvanceBy(VirtualMs ms) {
    output.to_program.clear();
    driver->AdvanceTo(driver->now() + ms);
    return output.to_program;
  }
  std::vector<Bytes> Ctl(std::vector<std::string> words) {
    output.to_program.clear();
    const CtlParse parse = ParseCtlCommand(words);
    last_reply = parse.command ? scripted->Execute(*parse.command) : CtlReply{false, parse.error};
    driver->AdvanceTo(driver->now());
    return output.to_program;
  }

  RecordingOutput output;
  ListedRecords records;
  FakeLinkKeys link_keys;
  std::unique_ptr<ScriptedDriver> scripted;
  Driver* driver = nullptr;
  CtlReply last_reply;
};

}  // namespace vornik::sim::testing
