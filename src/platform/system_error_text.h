#pragma once

#include <cstdint>
#include <string>

namespace vornik {

// The system's German text for a Windows error code, in the program's ANSI code page, as the
// system's message table gives it for the codes the program's flows can meet; a code without a
// text gives "Systemfehler <code>.".
std::string SystemErrorText(std::uint32_t code);

}  // namespace vornik
