#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vornik {

// The registry editor's file format, "Windows Registry Editor Version 5.00". Texts here are
// UTF-8; lines of the text end in CR LF.

// The text of a file's bytes: UTF-16LE after its byte order mark, else UTF-8 (a byte order mark
// is dropped). Empty when the bytes are malformed.
std::optional<std::string> DecodeRegFile(std::string_view bytes);
// The bytes Windows writes: byte order mark and UTF-16LE. Empty when `text` is not UTF-8.
std::optional<std::string> EncodeRegFile(std::string_view text);

// What is wrong with a file, and where (1-based line).
struct RegFileError {
  int line = 0;
  std::string message;
};

// The changes a file asks for, in its order: [KEY] creates the key, [-KEY] deletes it with all
// below it, "name"="text", dword:0000000a and hex:01,02 (long lines continued with '\') set a
// value of the last key, @ names the default value, "name"=- deletes the value. Empty, with
// `error` filled, when any line is malformed.
std::optional<std::vector<RegEdit>> ParseRegFile(std::string_view text, RegFileError* error);

// The file text for a Registry::ReadTree result in `root`, each key with its values. Empty when
// a key's name holds a line break, which the format cannot carry.
std::optional<std::string> FormatRegFile(RegRoot root, const std::vector<RegKeyContents>& keys);

}  // namespace vornik
