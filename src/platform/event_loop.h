#pragma once

#include <chrono>
#include <cstdint>

#include "platform/task.h"

namespace vornik {

using Milliseconds = std::chrono::milliseconds;
using TimerId = std::uint64_t;

// The user-interface thread's message loop. Stands in for the window messages, timers, Sleep and
// Application->ProcessMessages that the program's flows rely on.
//
// Thread rules: Post and IsQuitting may be called from any thread; everything else only on the
// user-interface thread.
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Queues a task to run on the user-interface thread after the tasks posted before it. Returns
  // false when the loop no longer takes tasks; the task is then destroyed without running.
  virtual bool Post(Task task) = 0;

  // Starts a timer that runs `task` after `interval`, once or every `interval`. Ids are never 0
  // and never reused.
  virtual TimerId StartTimer(Milliseconds interval, bool repeating, Task task) = 0;
  // Stopping an unknown or already stopped timer does nothing.
  virtual void StopTimer(TimerId id) = 0;

  // Monotonic time of this loop's clock.
  virtual Milliseconds Now() const = 0;

  // Blocks the user-interface thread without handling anything (Windows' Sleep).
  virtual void Sleep(Milliseconds duration) = 0;

  // Runs the posted tasks and due timers that are pending now, then returns.
  virtual void ProcessMessages() = 0;
  // As ProcessMessages; when nothing is pending, first sleeps until something comes (a posted
  // task, a timer, the user's input, the toolkit's own events) or until `deadline` on this loop's
  // clock (Windows' MsgWaitForMultipleObjects with a time-out). It may return with nothing of the
  // caller's changed: a wait for a condition that only a message can change calls it in a loop,
  // instead of polling the condition between short sleeps.
  virtual void ProcessMessagesWaiting(Milliseconds deadline) = 0;

  // Asks the loop to end (Application->Terminate). Tasks posted afterwards are refused.
  virtual void Quit() = 0;
  virtual bool IsQuitting() const = 0;
};

}  // namespace vornik
