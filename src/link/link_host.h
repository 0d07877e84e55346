#pragma once

#include "link/c99_protocol.h"

namespace vornik {

// What the driver link needs of the main window. Every call comes on the user-interface thread
// (the reader thread posts them there); the host outlives the channel and the reader.
class LinkHost {
 public:
  virtual ~LinkHost() = default;

  // FORM_NOTIFY_C99: one complete message, in stream order. The host owns it from here and hands
  // it to TlIncomingData.
  virtual void FormNotifyC99(C99Buffer message) = 0;

  // The orderly end of the program after a fatal channel error (the box is already closed).
  virtual void TerminateMonitor() = 0;

  // Closes the main window; the reader asks for it after an oversized header, right after it has
  // asked the event loop to quit.
  virtual void CloseMainWindow() = 0;
};

}  // namespace vornik
