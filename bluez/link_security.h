#pragma once

#include <sys/socket.h>

#include <cstdint>

namespace vornik::bluez {

// The security level the kernel holds a Bluetooth link to before a socket on it carries anything
// (the BT_SECURITY option of its Bluetooth sockets; bluetoothd's RequireAuthentication of a
// profile asks for kMedium).
enum class LinkSecurity : std::uint8_t {
  kLow = 1,     // nothing asked: an unpaired device gets through
  kMedium = 2,  // the link is authenticated with a link key, and encrypted
};

// The level for a link that is to be authenticated and/or encrypted. The kernel has no level that
// authenticates a BR/EDR link without encrypting it, nor one that encrypts it without a link key:
// either asks for kMedium. Its next level (high) would add protection against a man in the middle
// at pairing, which the settings do not ask for and which a legacy pairing gives only with a
// 16-digit PIN.
LinkSecurity LinkSecurityFor(bool authenticate, bool encrypt);

// How a socket option is set: ::setsockopt, or a test's stand-in.
using SocketOptionSetter = int (*)(int fd, int level, int name, const void* value, socklen_t length);

// Asks the kernel for `level` on a Bluetooth socket of ours, before it connects: 0, or the errno
// of a refusal.
int RequestLinkSecurity(int fd, LinkSecurity level, SocketOptionSetter set = &::setsockopt);

}  // namespace vornik::bluez
