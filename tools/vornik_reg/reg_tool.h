#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "platform/registry.h"

namespace vornik {

// Runs one call of vornik-reg. `args` are the arguments after the program's name; `registry`
// speaks UTF-8 (RegText::kUtf8). Listings and questions go to `out`, answers come from `in`,
// errors go to `err`. Returns the exit code: 0 when done, 1 when the input was bad, the
// registry failed or a question was answered no; nothing is changed then.
int RunRegTool(std::span<const std::string> args, Registry& registry, std::istream& in,
               std::ostream& out, std::ostream& err);

}  // namespace vornik
