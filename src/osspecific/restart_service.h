#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "osspecific/nt_service_control.h"
#include "osspecific/service_call_context.h"

namespace vornik {

// Restarts the print spooler beside the user-interface thread: stops it, waits until it has
// stopped, starts it again. It starts at once on construction and touches only the service
// control manager; its boxes are posted to the user-interface thread.
//
// Ownership: its owner keeps it until it is Finished() or destroys it earlier, which waits for
// the restart to end (at most a few seconds), so the thread never outlives what it uses.
class TRestartService {
 public:
  // `control`, `loop` and `ui` outlive the object; `sleep` waits on the worker thread.
  TRestartService(const NtServiceControl& control, EventLoop& loop, UiServices& ui,
                  std::function<void(Milliseconds)> sleep);
  ~TRestartService() = default;
  TRestartService(const TRestartService&) = delete;
  TRestartService& operator=(const TRestartService&) = delete;

  bool Finished() const { return finished_.load(); }

 private:
  void Execute();

  const NtServiceControl& control_;
  WorkerServiceContext context_;
  std::atomic<bool> finished_{false};
  std::jthread thread_;  // last: starts once everything above exists, joined first
};

// Waits on the calling thread in real time.
void SleepOnThisThread(Milliseconds duration);

}  // namespace vornik
