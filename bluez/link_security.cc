#include "bluez/link_security.h"

#include <errno.h>

namespace vornik::bluez {
namespace {

// The kernel's names (its Bluetooth headers), written out here so that the build needs no
// Bluetooth library.
constexpr int kSolBluetooth = 274;
constexpr int kBtSecurity = 4;
struct BtSecurity {
  std::uint8_t level;
  std::uint8_t key_size;  // 0: whatever the controller agrees
};

}  // namespace

LinkSecurity LinkSecurityFor(bool authenticate, bool encrypt) {
  return authenticate || encrypt ? LinkSecurity::kMedium : LinkSecurity::kLow;
}

int RequestLinkSecurity(int fd, LinkSecurity level, SocketOptionSetter set) {
  const BtSecurity security{static_cast<std::uint8_t>(level), 0};
  return set(fd, kSolBluetooth, kBtSecurity, &security, sizeof security) == 0 ? 0 : errno;
}

}  // namespace vornik::bluez
