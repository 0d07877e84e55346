#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/scenario.h"

namespace vornik::sim {

struct ScenarioParse {
  std::optional<Scenario> scenario;
  // When `scenario` is empty: the field and the problem, such as
  // "devices[2].sdp.services[0].scn: must be a number from 1 to 30".
  std::string error;
};

// Reads a scenario file's text (JSON; comments allowed). Unknown fields are refused, so that a
// misspelt name does not silently fall back to a default. Any input is safe.
ScenarioParse ParseScenario(std::string_view json_text);

}  // namespace vornik::sim
