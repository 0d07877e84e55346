#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>

#include "platform/event_loop.h"

namespace vornik {

// The event loop of the running program, on Qt's loop of the thread that creates it (the
// user-interface thread). A posted task travels as an event owned by Qt: if the loop ends before
// it runs, Qt deletes the event and with it the task and whatever the task owns.
class QtEventLoop final : public QObject, public EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;

  bool Post(Task task) override;
  TimerId StartTimer(Milliseconds interval, bool repeating, Task task) override;
  void StopTimer(TimerId id) override;
  Milliseconds Now() const override;
  void Sleep(Milliseconds duration) override;
  void ProcessMessages() override;
  void ProcessMessagesWaiting(Milliseconds deadline) override;
  void Quit() override;
  bool IsQuitting() const override { return quitting_.load(); }

 protected:
  bool event(QEvent* event) override;

 private:
  struct Timer {
    std::unique_ptr<QTimer> timer;
    std::shared_ptr<Task> task;
  };
  void Fire(TimerId id);

  std::atomic<bool> quitting_{false};
  TimerId next_id_ = 1;
  std::map<TimerId, Timer> timers_;
};

}  // namespace vornik
