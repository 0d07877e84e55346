#pragma once

#include <string>

namespace vornik {

// The two hidden switches of the section "SpecialFunctions", read once at start-up. They change
// how remote services are installed.
struct TSpecialFuncs {
  // When not empty: install remote services on this port without asking.
  std::string AutoInstallOnPort;
  // No connection test after a remote service was installed.
  bool SkipTestConnection = false;

  bool AnySet() const { return !AutoInstallOnPort.empty() || SkipTestConnection; }
};

}  // namespace vornik
