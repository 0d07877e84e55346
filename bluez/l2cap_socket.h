#pragma once

#include <variant>

#include "bluez/link_security.h"
#include "driver/radio_forms.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// The PSM of every device's SDP server.
inline constexpr unsigned short kSdpPsm = 1;

// Starts a non-blocking connection of an L2CAP sequential-packet socket to `psm` of `address`
// (BR/EDR) over a link of `security`: the descriptor, writable once the connection stands or
// failed, or the errno of a socket that could not even be made (EAFNOSUPPORT on machines without
// Bluetooth).
std::variant<UniqueFd, int> ConnectL2cap(const driver::BD_ADDR& address, unsigned short psm,
                                         LinkSecurity security = LinkSecurity::kLow);

}  // namespace vornik::bluez
