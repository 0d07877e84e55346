#pragma once

#include <string_view>

namespace vornik::sim {

// The scenario used when no file is given, in the scenario file format: an adapter and about ten
// devices of the kinds an office had around 2003.
std::string_view DefaultScenarioJson();

}  // namespace vornik::sim
