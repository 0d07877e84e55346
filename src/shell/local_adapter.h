#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vornik {

// The local machine's key and value that hold the computer's name.
inline constexpr std::string_view kComputerNameKey =
    "\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
inline constexpr std::string_view kComputerNameValue = "ComputerName";

// The computer's name (ANSI, at most 254 characters), or "Bluetooth-Card" when it cannot be
// read. The key is only opened, never created.
std::string ComputerName(Registry& registry);

// The module revision as the Info page shows it: the text without its carriage returns and line
// feeds, at most 255 characters.
std::string CleanRevisionText(std::string_view text);

}  // namespace vornik
