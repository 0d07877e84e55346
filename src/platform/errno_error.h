#pragma once

#include <cstdint>

namespace vornik {

// The Windows error code that stands for a POSIX errno value at the platform boundary; anything
// without a closer match is kErrorGenFailure.
std::uint32_t WinErrorFromErrno(int error_number);

}  // namespace vornik
