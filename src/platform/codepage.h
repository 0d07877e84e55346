#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornik {

// The program holds its texts in the ANSI code page, Windows-1252 on this platform; the driver,
// the registry's storage and the toolkit speak UTF-8.

// Every Windows-1252 byte has a Unicode character (the five unassigned bytes map to the C1
// controls of the same value, as Windows' own table does), so this never fails.
std::string Cp1252ToUtf8(std::string_view ansi);

// Empty when `utf8` is malformed or holds a character that Windows-1252 cannot show.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// The ANSI form of a text written in UTF-8 source, for the program's own literals; a character
// that Windows-1252 cannot show becomes '?', as Windows' conversion does.
std::string Ansi(std::string_view utf8);

// UTF-8 ↔ UTF-16, for the files that Windows' own tools write; empty on malformed input (bad
// sequences, overlong forms, lone surrogates).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

}  // namespace vornik
