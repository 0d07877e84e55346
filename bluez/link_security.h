#pragma once

#include <sys/socket.h>

#include <cstdint>

namespace vornik::bluez {

// Asks the kernel for an authenticated and encrypted link (security level "medium" of its
// Bluetooth sockets, L2CAP and RFCOMM alike) before the socket connects: a device without a link
// key is paired first, the daemon asking the default agent for the PIN. False when the kernel
// refused the option. The option's numbers are those of the kernel's Bluetooth headers, written
// out here so that the build needs no Bluetooth library.
inline bool RequireAuthenticatedLink(int fd) {
  constexpr int kSolBluetooth = 274;
  constexpr int kBtSecurity = 4;
  constexpr std::uint8_t kBtSecurityMedium = 2;
  struct {
    std::uint8_t level;
    std::uint8_t key_size;
  } security{kBtSecurityMedium, 0};
  return ::setsockopt(fd, kSolBluetooth, kBtSecurity, &security, sizeof security) == 0;
}

}  // namespace vornik::bluez
