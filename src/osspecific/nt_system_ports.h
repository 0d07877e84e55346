#pragma once

#include <cstddef>
#include <string>

#include "platform/registry.h"

namespace vornik {

// The names of the system's serial ports, then its parallel ports, from the device maps that
// Windows NT keeps in the machine's registry: ","-joined, without blanks, a leading "\DosDevices\"
// dropped, at most `size` - 1 characters (possibly cut inside a name). A map that does not exist
// is created (empty) so that later readers find it.
std::string NtSystemPorts(Registry& registry, std::size_t size);

// True when the serial device map opens with full access: only then may the user change the
// machine's port configuration.
bool NtHasAdminAccess(Registry& registry);

}  // namespace vornik
