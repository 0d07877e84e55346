#pragma once

#include <cstdint>
#include <string>

namespace vornik {

// The executable's fixed file version: the most and least significant 32 bits, each two 16-bit
// numbers (1.16.13.0 is ms 0x00010010, ls 0x000D0000). Zero when it cannot be read.
struct FileVersion {
  std::uint32_t ms = 0;
  std::uint32_t ls = 0;
};

// The version this program was built as.
FileVersion ProgramFileVersion();

// major "." minor "." release " Build " build, as in "1.16.13 Build 0".
std::string VersionText(const FileVersion& version);

}  // namespace vornik
