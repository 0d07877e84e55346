#pragma once

#include <cstddef>
#include <string_view>

namespace vornik::driver {

// The longest front of `text` of at most `max_bytes` bytes that does not end inside a UTF-8
// character: texts from remote devices are cut to their field so, never mid-character.
std::string_view Utf8Prefix(std::string_view text, std::size_t max_bytes);

}  // namespace vornik::driver
