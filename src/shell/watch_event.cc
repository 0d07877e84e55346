/*
 * Runs a thread that waits on the named show event and calls on_signal for each signal; the
 * destructor cancels the wait and joins the thread.
 */
#include "shell/watch_event.h"

#include <utility>

namespace vornik {

std::unique_ptr<TWatchEvent> TWatchEvent::Start(const std::filesystem::path& root,
                                                std::function<void()> on_signal) {
  std::uint32_t error = 0;
  auto event = NamedEvent::Create(root, kShowEventName, &error);
  if (!event) return nullptr;
  return std::unique_ptr<TWatchEvent>(new TWatchEvent(std::move(event), std::move(on_signal)));
}

TWatchEvent::TWatchEvent(std::unique_ptr<NamedEvent> event, std::function<void()> on_signal)
    : event_(std::move(event)),
      on_signal_(std::move(on_signal)),
      thread_([this](std::stop_token stop) { Execute(stop); }) {}

TWatchEvent::~TWatchEvent() {
  thread_.request_stop();
  // Cancel wakes the blocked Wait, so the join can return.
  event_->Cancel();
  thread_.join();
}

void TWatchEvent::Execute(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    const NamedEvent::WaitResult result = event_->Wait();
    // Cancellation or any failed wait ends the thread.
    if (result != NamedEvent::WaitResult::kSignaled) return;
    // No callback runs once destruction has requested the stop.
    if (!stop.stop_requested()) on_signal_();
  }
}

}  // namespace vornik
