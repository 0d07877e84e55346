#pragma once

#include "platform/unique_fd.h"

namespace vornik::driver {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread made after it, and
// returns a signalfd that becomes readable when one arrives (invalid when it cannot be made); a
// closed terminal (SIGHUP) must not leave COM99 pointing at a pty number another terminal may
// get. SIGPIPE is ignored, so that a peer that went away shows as a failed write. Call it before
// any thread starts.
UniqueFd BlockStopSignals();

}  // namespace vornik::driver
