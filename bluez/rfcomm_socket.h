#pragma once

#include <cstdint>
#include <variant>

#include "bluez/link_security.h"
#include "driver/radio_forms.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// Starts a non-blocking connection of an RFCOMM stream socket to server channel `channel` of
// `address`, over a link of `security`: the descriptor, writable once the
// connection stands or failed, or the errno of a socket that could not even be made (EAFNOSUPPORT
// on machines without Bluetooth). The kernel pages the device itself; the daemon need not know it.
std::variant<UniqueFd, int> ConnectRfcomm(const driver::BD_ADDR& address, std::uint8_t channel,
                                          LinkSecurity security);

}  // namespace vornik::bluez
