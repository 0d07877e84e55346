#pragma once

#include <filesystem>

namespace vornik::driver {

// Whether a driver (kolvo-sim or kolvo-bluez) serves the root `root`: someone takes connections on
// its COM99 or kolvo.vxd control socket. A socket file that a killed driver left behind takes none.
// Any thread.
bool DriverRunsBelow(const std::filesystem::path& root);

}  // namespace vornik::driver
