#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/hex_bytes.h"
#include "sim/driver.h"
#include "sim/scenario_parser.h"

namespace vornik::sim::testing {

using Bytes = std::vector<std::uint8_t>;
using ::vornik::testing::Hex;

// Records what the driver sends: the messages to the program, the bytes to each port, the
// library callbacks.
class RecordingOutput final : public DriverOutput {
 public:
  void ToProgram(std::span<const std::uint8_t> message) override {
    to_program.emplace_back(message.begin(), message.end());
  }
  void ToPort(const PortName& port, std::span<const std::uint8_t> bytes) override {
    Bytes& sink = to_port[port.Text()];
    sink.insert(sink.end(), bytes.begin(), bytes.end());
  }
  bool FireCallback(std::uint8_t number, bool open_flag) override {
    callbacks.push_back({number, open_flag});
    return library_present;
  }

  std::vector<Bytes> to_program;
  std::map<std::string, Bytes> to_port;
  std::vector<std::pair<std::uint8_t, bool>> callbacks;
  bool library_present = true;
};

class ListedRecords final : public PortRecordSource {
 public:
  std::vector<PortRecord> ReadPortRecords() override { return records; }
  std::vector<PortRecord> records;
};

// Link keys in memory; a test deletes one as the program deletes a pairing.
class FakeLinkKeys final : public LinkKeyStore {
 public:
  bool HasLinkKey(const BD_ADDR& remote) override { return keys.contains(remote); }
  void StoreLinkKey(const BD_ADDR& remote, const LinkKey& key, std::string_view name) override {
    keys[remote] = key;
    names[remote] = std::string(name);
  }
  std::map<BD_ADDR, LinkKey> keys;
  std::map<BD_ADDR, std::string> names;
};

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
    driver = std::make_unique<Driver>(std::move(scenario), output, records, link_keys);
    driver->ChannelOpened();
  }

  // The answers that follow the bytes at once.
  std::vector<Bytes> Send(std::string_view hex) {
    output.to_program.clear();
    driver->FromProgram(Hex(hex));
    return output.to_program;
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
    last_reply = parse.command ? driver->Execute(*parse.command) : CtlReply{false, parse.error};
    return output.to_program;
  }

  RecordingOutput output;
  ListedRecords records;
  FakeLinkKeys link_keys;
  std::unique_ptr<Driver> driver;
  CtlReply last_reply;
};

// The opcode of a whole message.
inline std::uint16_t OpcodeOf(const Bytes& message) {
  return static_cast<std::uint16_t>((message.at(0) << 8) | message.at(1));
}

}  // namespace vornik::sim::testing
