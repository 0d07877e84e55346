#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vornik::testing {

// The name of a parameterised test case made of `text`: its runs of letters and digits, each
// begun with a capital ("devices[0].name: must be a text" → "Devices0NameMustBeAText"). Names so
// made are the same on every build, so ctest -R, --gtest_filter and ctest's timing history find
// the case again.
inline std::string ParamName(std::string_view text) {
  std::string name;
  bool word_start = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) == 0) {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(byte)) : c;
    word_start = false;
  }
  return name.empty() ? "Empty" : name;
}

}  // namespace vornik::testing
