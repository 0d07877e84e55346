#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace vornik {

// One value as `reg query` shows it: four blanks, the name ("(Default)" for the empty one), the
// kind and the data (text as it is, a number as 0x and lower-case hex, bytes as upper-case hex),
// separated by four blanks.
std::string QueryValueLine(const RegEntry& entry);

// The listing of `reg query` for `tree`, a Registry::ReadTree result in `root`: the key with its
// values, then the names of its subkeys; with `recursive` every key of the tree with its values.
// With `value_name` only that value, and only keys that hold it. False when a value was asked
// for and none was found.
bool FormatQuery(RegRoot root, const std::vector<RegKeyContents>& tree,
                 const std::optional<std::string>& value_name, bool recursive, std::string* out);

}  // namespace vornik
