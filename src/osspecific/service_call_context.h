#pragma once

#include <functional>
#include <utility>

#include "platform/event_loop.h"
#include "ui/ui_services.h"

namespace vornik {

// What a service operation needs of the thread it runs on: a way to wait between two state
// queries and a way to show a box.
class ServiceCallContext {
 public:
  virtual ~ServiceCallContext() = default;
  // Waits `duration`; with `pump_messages` the user interface first handles what is pending.
  virtual void Pause(Milliseconds duration, bool pump_messages) = 0;
  virtual void ShowBox(const MessageBoxSpec& box) = 0;
};

// On the user-interface thread: waits on the event loop's clock and shows boxes directly.
class UiThreadServiceContext final : public ServiceCallContext {
 public:
  // `loop` and `ui` outlive the object.
  UiThreadServiceContext(EventLoop& loop, UiServices& ui) : loop_(loop), ui_(ui) {}

  void Pause(Milliseconds duration, bool pump_messages) override;
  void ShowBox(const MessageBoxSpec& box) override;

 private:
  EventLoop& loop_;
  UiServices& ui_;
};

// On a worker thread: waits with `sleep` and never runs the user interface's messages (that
// belongs to its own thread); a box is posted to the user-interface thread, without waiting for
// its answer. `loop` and `ui` outlive every task posted.
class WorkerServiceContext final : public ServiceCallContext {
 public:
  WorkerServiceContext(EventLoop& loop, UiServices& ui, std::function<void(Milliseconds)> sleep)
      : loop_(loop), ui_(ui), sleep_(std::move(sleep)) {}

  void Pause(Milliseconds duration, bool pump_messages) override;
  void ShowBox(const MessageBoxSpec& box) override;

 private:
  EventLoop& loop_;
  UiServices& ui_;
  std::function<void(Milliseconds)> sleep_;
};

}  // namespace vornik
