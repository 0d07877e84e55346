#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/text_converter.h"

namespace vornik {

// The most bytes of PIN text the driver takes; its PIN fields hold them and a NUL.
inline constexpr std::size_t kDriverPinBytes = 16;

// The driver keeps the adapter's PIN as UTF-8. Returns the UTF-8 form of the ANSI `pin` (up to
// its first NUL), or none when that form has more than kDriverPinBytes bytes: cutting or masking
// it would hand the driver a PIN the user never typed. On Windows 95 the PIN goes masked, as that
// system converts no text, and is never refused. Shows no box.
std::optional<std::string> DriverPin(const TextConverter& converter, std::string_view pin);

// The box that says a PIN was refused for its length.
void ShowPinTooLong(UiServices& ui);

}  // namespace vornik
