#pragma once

#include <string>
#include <string_view>

namespace vornik {

// The bus interface's names: the well-known name, the root of its objects, the prefix of its
// interfaces and errors.
inline constexpr std::string_view kBusName = "de.vornik.Vornik1";
inline constexpr std::string_view kRootPath = "/de/vornik/Vornik1";

// A named error that a call of the bus interface ends with; `message` is German UTF-8.
struct BusError {
  std::string name;
  std::string message;

  bool operator==(const BusError&) const = default;
};

// The errors a call ends with besides the boxes' own texts.
BusError AccessDenied();
BusError NotFound();
BusError InvalidArgs(std::string_view what);
BusError NotPossible();
BusError AgentExists();
BusError NoAgent();
BusError UnknownRequest();
// A question of the flow that was answered no, and a box that stopped it; `text` is the box's
// ANSI text.
BusError Question(std::string_view text);
BusError Refused(std::string_view text);

}  // namespace vornik
