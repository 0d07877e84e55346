// Scenario files as a person writes them: arbitrary text must come back as a scenario or as a
// refusal that says what is wrong, never both and never neither.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/scenario_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik::sim;
  const ScenarioParse parse =
      ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parse.scenario.has_value() == !parse.error.empty()) __builtin_trap();
  return 0;
}
