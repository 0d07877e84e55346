#pragma once

#include <cstddef>
#include <variant>

#include "bluez/link_security.h"
#include "driver/radio_forms.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// The PSM of every device's SDP server.
inline constexpr unsigned short kSdpPsm = 1;
// The largest packet an L2CAP channel takes unless the device asks for another (the default MTU).
inline constexpr std::size_t kL2capDefaultMtu = 672;

// Starts a non-blocking connection of an L2CAP sequential-packet socket to `psm` of `address`
// (BR/EDR) over a link of `security`: the descriptor, writable once the connection stands or
// failed, or the errno of a socket that could not even be made (EAFNOSUPPORT on machines without
// Bluetooth).
std::variant<UniqueFd, int> ConnectL2cap(const driver::BD_ADDR& address, unsigned short psm,
                                         LinkSecurity security = LinkSecurity::kLow);

// The largest packet the device takes on the connected L2CAP socket `fd`: its MTU as the channel's
// configuration settled it, kL2capDefaultMtu when the socket does not tell.
std::size_t L2capSendLimit(int fd);

}  // namespace vornik::bluez
