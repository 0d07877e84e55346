#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/named_event.h"

namespace vornik {

// The name of the event that a second start of the program signals.
inline constexpr std::string_view kShowEventName = "Vornik Show Event";

// Waits on the show event and reports each signal, so that a second start of the program brings
// the running one's window to the front.
//
// Thread rules: created and destroyed on the user-interface thread; `on_signal` runs on the
// watcher's own thread and must only post (FORM_NOTIFY_SHOW). Destruction ends the wait at once
// and waits for the thread, so `on_signal` is never called afterwards.
class TWatchEvent {
 public:
  // Creates the event, then starts waiting. Empty when the event cannot be created (there is
  // then nobody a second start could reach).
  static std::unique_ptr<TWatchEvent> Start(const std::filesystem::path& root,
                                            std::function<void()> on_signal);
  ~TWatchEvent();

  TWatchEvent(const TWatchEvent&) = delete;
  TWatchEvent& operator=(const TWatchEvent&) = delete;

 private:
  TWatchEvent(std::unique_ptr<NamedEvent> event, std::function<void()> on_signal);
  void Execute(const std::stop_token& stop);

  std::unique_ptr<NamedEvent> event_;
  std::function<void()> on_signal_;
  std::jthread thread_;  // last: starts when everything above exists
};

}  // namespace vornik
