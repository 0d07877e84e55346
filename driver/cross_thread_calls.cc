/*
 * Run queues the call with a promise under the mutex, wakes the loop and blocks on the future.
 * RunPending, on the loop thread, takes the whole queue and fulfils each promise with its call's
 * result. Close fails waiting calls and all later ones.
 */
#include "driver/cross_thread_calls.h"

namespace vornik::driver {

DeviceControlReply CrossThreadCalls::Run(Call call) {
  std::future<DeviceControlReply> reply;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return {kErrorGenFailure, {}};
    pending_.push_back({std::move(call), {}});
    reply = pending_.back().reply.get_future();
  }
  wake_.Signal();
  return reply.get();
}

void CrossThreadCalls::RunPending() {
  // Draining before the queue is taken means that a call queued after the swap leaves the
  // descriptor signalled for the next turn.
  wake_.Drain();
  std::deque<Pending> calls;
  {
    std::lock_guard lock(mutex_);
    // With the queue swapped out, the calls run without the mutex, so other threads can queue
    // meanwhile.
    calls.swap(pending_);
  }
  for (Pending& pending : calls) pending.reply.set_value(pending.call());
}

void CrossThreadCalls::Close() {
  std::deque<Pending> calls;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    calls.swap(pending_);
  }
  for (Pending& pending : calls) pending.reply.set_value({kErrorGenFailure, {}});
}

}  // namespace vornik::driver
