#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"
#include "platform/win_error.h"

namespace vornik {

// An auto-reset event shared between processes by name, standing in for CreateEvent and SetEvent
// on a named event: the FIFO <root>/run/NAME. The object made by Create is the waiting side; any
// process signals with the static Signal, which writes one byte when a waiting side exists.
//
// Like a Windows auto-reset event, a signal sets the event and one Wait takes it back: signals
// that arrive before a Wait collapse into one.
//
// Thread rules: Wait on one thread at a time; Cancel from any thread. The FIFO stays when the
// object goes; with no waiting side it only makes Signal report false.
class NamedEvent {
 public:
  enum class WaitResult { kSignaled, kCancelled, kFailed };

  // Creates the event (or opens the one that exists) for waiting. Empty on failure, with `*error`:
  // kErrorInvalidParameter for a name that cannot be a file name (see IsValidSharedName),
  // kErrorInvalidHandle when the name belongs to something that is not an event, another Windows
  // error code when the FIFO cannot be made.
  static std::unique_ptr<NamedEvent> Create(const std::filesystem::path& root,
                                            std::string_view name, std::uint32_t* error);

  // Sets the event named `name`; false when no waiting side exists (nothing happens then).
  // Never blocks.
  static bool Signal(const std::filesystem::path& root, std::string_view name);

  // Blocks until the event is set (and resets it) or until Cancel. A signal that is already there
  // is taken before a cancel.
  WaitResult Wait();
  // Ends the running Wait and every later one that finds the event not set with kCancelled.
  void Cancel() { cancel_.Signal(); }

 private:
  NamedEvent(UniqueFd reader, UniqueFd writer);

  UniqueFd reader_;
  // Held so that the FIFO always has a writer: with none, poll() would report a hang-up for ever
  // once the first signalling process has closed its end.
  UniqueFd writer_;
  WakeupFd cancel_;
};

}  // namespace vornik
