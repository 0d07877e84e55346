#pragma once

#include <cstdint>
#include <span>

#include "link/c99_handlers.h"
#include "link/c99_protocol.h"

namespace vornik {

// Routes one complete message (as the reader delivers it: header and exactly `length` payload
// bytes) to at most one handler, then frees it. Nothing beyond the payload is read: a payload
// shorter than its route's layout is dropped, as are unknown opcodes. Keeps no state, so it may
// run again inside a handler's nested message loop. Only on the user-interface thread.
void TlIncomingData(C99Buffer message, C99Handlers& handlers);

// Routes the HCI event that is the payload of a C99OC_HCI_EVENT message.
void DispatchHciEvent(std::span<const std::uint8_t> event, C99Handlers& handlers);

}  // namespace vornik
