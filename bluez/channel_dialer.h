#pragma once

#include <functional>
#include <variant>

#include "bluez/link_security.h"
#include "driver/radio.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// Starts a connection of a socket of our own to a device's channel (L2CAP on `target.psm`, or
// RFCOMM on `target.scn` when the PSM is RFCOMM's), over a link of `security`:
// the descriptor, writable once the connection stands or failed, or the errno of a socket that
// could not even be made.
using ChannelDialer = std::function<std::variant<UniqueFd, int>(
    const driver::BD_ADDR& address, const driver::ChannelTarget& target, LinkSecurity security)>;

// The kernel's Bluetooth sockets: an L2CAP sequential-packet socket or an RFCOMM stream.
std::variant<UniqueFd, int> DialChannel(const driver::BD_ADDR& address, const driver::ChannelTarget& target,
                                        LinkSecurity security);

}  // namespace vornik::bluez
