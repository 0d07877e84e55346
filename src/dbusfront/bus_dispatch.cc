/*
 * Drives the sdbus connection from the program's event loop. The constructor watches the
 * connection's descriptor. Process handles every pending request, then Arm sets the write interest
 * and a one-shot timer from the connection's poll data, so each wakeup by descriptor, timer or
 * post leads back into Process. Posted tasks reach the object only through alive_, which the
 * destructor clears.
 */
#include "dbusfront/bus_dispatch.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <sdbus-c++/IConnection.h>

namespace vornik {

BusDispatch::BusDispatch(sdbus::IConnection& connection, EventLoop& loop, FdWatchFactory& watches)
    : connection_(connection), loop_(loop), alive_(std::make_shared<BusDispatch*>(this)) {
  watch_ = watches.Watch(connection_.getEventLoopPollData().fd, [this] { Process(); });
  // Handles what is already pending and arms the timer before the first descriptor event.
  Process();
}

BusDispatch::~BusDispatch() {
  *alive_ = nullptr;
  loop_.StopTimer(timer_);
}

void BusDispatch::Process() {
  // A handler that calls Process returns here, and the outer loop keeps draining.
  if (processing_) return;
  processing_ = true;
  while (connection_.processPendingRequest()) {
  }
  processing_ = false;
  Arm();
}

void BusDispatch::ProcessSoon() {
  if (posted_) return;
  posted_ = true;
  // The task holds only a weak pointer; after destruction the shared slot is null, so a late task
  // does nothing.
  loop_.Post([alive = std::weak_ptr<BusDispatch*>(alive_)] {
    const auto self = alive.lock();
    if (self == nullptr || *self == nullptr) return;
    (*self)->posted_ = false;
    (*self)->Process();
  });
}

void BusDispatch::Arm() {
  const sdbus::IConnection::PollData poll = connection_.getEventLoopPollData();
  watch_->SetWriteInterest((poll.events & POLLOUT) != 0);
  // The old timer is always dropped, because the due time can change after each run.
  loop_.StopTimer(timer_);
  timer_ = 0;
  const std::optional<std::chrono::microseconds> due = poll.getRelativeTimeout();
  if (!due) return;
  // The loop counts whole milliseconds; a time-out due now runs on the next turn.
  const auto wait = std::chrono::ceil<Milliseconds>(*due);
  timer_ = loop_.StartTimer(std::max(wait, Milliseconds(0)), false, [this] {
    timer_ = 0;
    Process();
  });
}

}  // namespace vornik
