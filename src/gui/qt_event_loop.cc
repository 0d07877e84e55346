#include "gui/qt_event_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <chrono>
#include <thread>

#include "platform/thread_hand_over.h"

namespace vornik {
namespace {

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Made on the posting thread, run or dropped on the user-interface thread.
class TaskEvent final : public QEvent {
 public:
  explicit TaskEvent(Task task) : QEvent(kTaskEvent), task(std::move(task)) {}
  // An event that never runs (its loop ended first) is deleted on the receiving thread as well.
  ~TaskEvent() override { ReceiveHandOver(this); }
  Task task;
};

}  // namespace

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() {
  quitting_ = true;
  QCoreApplication::removePostedEvents(this, kTaskEvent);
}

bool QtEventLoop::Post(Task task) {
  if (quitting_.load()) return false;
  auto* event = new TaskEvent(std::move(task));
  // Qt's queue lock is invisible to the thread sanitizer: the event says itself that it changes
  // threads here.
  AnnounceHandOver(event);
  QCoreApplication::postEvent(this, event);
  return true;
}

bool QtEventLoop::event(QEvent* event) {
  ReceiveHandOver(event);
  if (event->type() != kTaskEvent) return QObject::event(event);
  static_cast<TaskEvent*>(event)->task();
  return true;
}

TimerId QtEventLoop::StartTimer(Milliseconds interval, bool repeating, Task task) {
  const TimerId id = next_id_++;
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(!repeating);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer.get(), &QTimer::timeout, this, [this, id] { Fire(id); });
  timer->start(std::chrono::milliseconds(interval));
  timers_.emplace(id, Timer{std::move(timer), std::make_shared<Task>(std::move(task))});
  return id;
}

void QtEventLoop::Fire(TimerId id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // The task may stop its own timer; keep it alive until it returns.
  const std::shared_ptr<Task> task = it->second.task;
  if (!it->second.timer->isSingleShot()) {
    (*task)();
    return;
  }
  // Deleting the QTimer inside its own timeout is unsafe: hand it to deleteLater.
  it->second.timer.release()->deleteLater();
  timers_.erase(it);
  (*task)();
}

void QtEventLoop::StopTimer(TimerId id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second.timer->stop();
  it->second.timer.release()->deleteLater();
  timers_.erase(it);
}

Milliseconds QtEventLoop::Now() const {
  return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void QtEventLoop::Sleep(Milliseconds duration) { std::this_thread::sleep_for(duration); }

void QtEventLoop::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::ProcessMessagesWaiting(Milliseconds deadline) {
  const Milliseconds left = deadline - Now();
  if (left <= Milliseconds(0) || quitting_.load()) {
    ProcessMessages();
    return;
  }
  // Ends the wait at the deadline when nothing else comes before.
  QTimer alarm;
  alarm.setSingleShot(true);
  alarm.setTimerType(Qt::PreciseTimer);
  alarm.start(left);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::Quit() {
  quitting_ = true;
  // Not quit(): that first asks every window to close and gives up when one refuses, as the
  // main window does while it only hides.
  QCoreApplication::exit(0);
}

}  // namespace vornik
