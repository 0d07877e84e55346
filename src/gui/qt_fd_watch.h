#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/fd_watch.h"

namespace vornik {

// Descriptors served by Qt's event loop through socket notifiers; works in a core application
// without a display as in the window program.
class QtFdWatchFactory final : public FdWatchFactory {
 public:
  std::unique_ptr<FdWatch> Watch(int fd, std::function<void()> on_ready) override;
};

}  // namespace vornik
