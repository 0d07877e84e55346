#pragma once

#include <optional>
#include <string>

namespace vornik::driver {

// Whether the Windows version that $VORNIK_WINDOWS names (as the program reads it) is of the NT
// family, whose driver offers COM99.ctl and the helper library, rather than the 9x family's
// kolvo.vxd and sarnet.vxd; empty with `*error` set when the variable names no known version.
std::optional<bool> NtFamilyFromEnvironment(std::string* error);

}  // namespace vornik::driver
