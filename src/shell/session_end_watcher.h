#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"

namespace vornik {

// The end of the desktop session as this system reports it: SIGTERM, SIGINT and SIGHUP, each the
// session-end message with lParam 0. While the object lives those signals no longer end the
// process by themselves; `on_session_end` runs on the watcher's own thread (it must only post)
// once per signal. Destruction restores the signals' default handling.
//
// At most one object per process. Created and destroyed on one thread.
class SessionEndWatcher {
 public:
  // Empty when the signals cannot be taken over.
  static std::unique_ptr<SessionEndWatcher> Start(std::function<void()> on_session_end);
  ~SessionEndWatcher();

  SessionEndWatcher(const SessionEndWatcher&) = delete;
  SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

 private:
  SessionEndWatcher(UniqueFd read_end, UniqueFd write_end, std::function<void()> on_session_end);
  void Run(const std::stop_token& stop);

  UniqueFd read_end_;
  UniqueFd write_end_;
  std::function<void()> on_session_end_;
  WakeupFd wake_;
  std::jthread thread_;  // last
};

}  // namespace vornik
