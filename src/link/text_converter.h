#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/ui_services.h"

namespace vornik {

// Texts between the program (Windows-1252) and the driver (UTF-8). Both directions read their
// input up to its first NUL and return the converted text without a NUL; `limit` counts the
// result's bytes including the NUL the caller will put behind it, so a result has at most
// limit - 1 bytes.
//
// On the Windows 95 profile nothing is converted: bytes with the high bit set become "?".
//
// Only on the user-interface thread (Str_to_UTF8 may show a box).
class TextConverter {
 public:
  // `is_win95`: the running system is Windows 95. `ui` outlives the converter.
  TextConverter(bool is_win95, UiServices& ui);

  // ANSI → UTF-8; `limit` is at most 511. When the UTF-8 form does not fit, a box with the
  // system's description of the error (caption "WideCharToMultiByte", information icon) is
  // shown and the text is copied with its high-bit bytes as "?". A text longer than 511 bytes is
  // copied that way without a box.
  std::string Str_to_UTF8(std::string_view ansi, std::size_t limit) const;

  // UTF-8 → ANSI; a character without an ANSI form, and a malformed byte, become "?". When the
  // ANSI form does not fit (or is longer than 511 characters), the input bytes are copied with
  // their high-bit bytes as "?".
  std::string UTF8_to_Str(std::string_view utf8, std::size_t limit) const;

  bool IsWin95() const { return is_win95_; }

 private:
  bool is_win95_;
  UiServices& ui_;
};

}  // namespace vornik
