/*
 * Serves a descriptor through two Qt socket notifiers that share one callback. Read readiness is
 * watched from the start, and write readiness only while SetWriteInterest(true) holds. The
 * callback is not told which side fired.
 */
#include "gui/qt_fd_watch.h"

#include <utility>

namespace vornik {
namespace {

class QtFdWatch final : public FdWatch {
 public:
  QtFdWatch(int fd, std::function<void()> on_ready)
      : on_ready_(std::move(on_ready)),
        read_(fd, QSocketNotifier::Read),
        write_(fd, QSocketNotifier::Write) {
    write_.setEnabled(false);
    // The lambdas capture this; both notifiers are members, so they are destroyed together with
    // the watch they call into.
    QObject::connect(&read_, &QSocketNotifier::activated, [this] { on_ready_(); });
    QObject::connect(&write_, &QSocketNotifier::activated, [this] { on_ready_(); });
  }

  void SetWriteInterest(bool on) override { write_.setEnabled(on); }

 private:
  std::function<void()> on_ready_;
  QSocketNotifier read_;
  QSocketNotifier write_;
};

}  // namespace

std::unique_ptr<FdWatch> QtFdWatchFactory::Watch(int fd, std::function<void()> on_ready) {
  return std::make_unique<QtFdWatch>(fd, std::move(on_ready));
}

}  // namespace vornik
