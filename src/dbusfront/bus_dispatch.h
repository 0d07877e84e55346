#pragma once

#include <memory>

#include "platform/event_loop.h"
#include "platform/fd_watch.h"

namespace sdbus {
class IConnection;
}

namespace vornik {

// Serves a bus connection on the program's own loop, so that every call and signal of the bus
// is handled on the user-interface thread between the loop's other tasks and no thread of ours
// touches a model. The connection's descriptor is watched; its time-outs run as loop timers.
//
// User-interface thread only; the connection, the loop and the factory outlive the object.
class BusDispatch {
 public:
  BusDispatch(sdbus::IConnection& connection, EventLoop& loop, FdWatchFactory& watches);
  ~BusDispatch();
  BusDispatch(const BusDispatch&) = delete;
  BusDispatch& operator=(const BusDispatch&) = delete;

  // Handles what is pending, then arms the watch and the timer for what comes next. Also after
  // the program sent something itself (a reply or signal still waiting to be written). A call
  // from inside a handler returns at once: the outer run goes on.
  void Process();
  // Posts a Process to the loop, once for any number of requests before it runs.
  void ProcessSoon();

 private:
  void Arm();

  sdbus::IConnection& connection_;
  EventLoop& loop_;
  std::unique_ptr<FdWatch> watch_;
  TimerId timer_ = 0;
  bool processing_ = false;
  bool posted_ = false;
  std::shared_ptr<BusDispatch*> alive_;
};

}  // namespace vornik
