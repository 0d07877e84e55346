#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornik {

// Conversions between UTF-8 and UTF-16 for the registry editor's file format; both are empty on
// malformed input (bad sequences, overlong forms, lone surrogates).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

}  // namespace vornik
