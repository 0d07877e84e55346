// What the simulated driver makes of the program's bytes on COM99: arbitrary bytes reach a fresh
// driver over the default scenario in pieces of a size taken from the first byte, with the virtual
// clock moved on by the second byte's milliseconds after each piece, and at the end far enough
// for every answer the driver promised to become due.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "sim/default_scenario.h"
#include "sim/scenario_parser.h"
#include "sim/scripted_driver.h"

namespace vornik::sim {
namespace {

using driver::BD_ADDR;
using driver::DriverOutput;
using driver::LinkKey;
using driver::LinkKeyStore;
using driver::PortName;
using driver::PortRecord;
using driver::PortRecordSource;
using driver::VirtualMs;

// Longer than the longest inquiry (0x30 units of 1.28 s) and every other wait of the driver.
constexpr VirtualMs kDrainMs = 10 * 60 * 1000;

// Touches every byte the driver sends, so that a message reaching beyond its buffer shows.
class ReadingOutput final : public DriverOutput {
 public:
  void ToProgram(std::span<const std::uint8_t> message) override { Read(message); }
  void FromProgram(std::span<const std::uint8_t> message) override { Read(message); }
  std::size_t ToPort(const PortName& port, std::span<const std::uint8_t> bytes) override {
    static_cast<void>(port);
    Read(bytes);
    return bytes.size();
  }
  bool FireCallback(std::uint8_t number, bool open_flag) override {
    return number >= 1 && number <= 6 && open_flag;
  }

 private:
  void Read(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) sum_ = sum_ + byte;
  }

  volatile unsigned sum_ = 0;
};

class NoRecords final : public PortRecordSource {
 public:
  std::optional<std::vector<PortRecord>> ReadPortRecords() override { return std::vector<PortRecord>{}; }
};

class NoLinkKeys final : public LinkKeyStore {
 public:
  driver::KeyPresence LinkKeyPresence(const BD_ADDR&) override { return driver::KeyPresence::kAbsent; }
  void StoreLinkKey(const BD_ADDR&, const LinkKey&, std::string_view) override {}
  bool DeleteLinkKey(const BD_ADDR&) override { return true; }
};

// Parsed once: each run copies it into its own driver.
const Scenario& DefaultScenario() {
  static const Scenario scenario = [] {
    ScenarioParse parse = ParseScenario(DefaultScenarioJson());
    if (!parse.scenario) std::abort();
    return std::move(*parse.scenario);
  }();
  return scenario;
}

}  // namespace
}  // namespace vornik::sim

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static_cast<void>(argc);
  static_cast<void>(argv);
  vornik::sim::DefaultScenario();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik::sim;
  if (size < 2) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  const VirtualMs step = data[1];
  std::span<const std::uint8_t> rest(data + 2, size - 2);
  ReadingOutput output;
  NoRecords records;
  NoLinkKeys keys;
  ScriptedDriver scripted(DefaultScenario(), output, records, keys);
  vornik::driver::Driver& driver = scripted.core();
  driver.ChannelOpened();
  while (!rest.empty()) {
    const std::span<const std::uint8_t> bytes = rest.first(std::min(piece, rest.size()));
    rest = rest.subspan(bytes.size());
    driver.FromProgram(bytes);
    driver.AdvanceTo(driver.now() + step);
  }
  driver.AdvanceTo(driver.now() + kDrainMs);
  return 0;
}
