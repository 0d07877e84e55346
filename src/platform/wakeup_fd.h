#pragma once

#include "platform/unique_fd.h"

namespace vornik {

// A descriptor that poll() reports readable once Signal() was called, until Drain(). Lets one
// thread end another thread's poll() without closing the descriptor that thread waits on.
//
// Thread rules: Signal may be called from any thread; Drain by the waiting side. Creating the
// underlying eventfd can fail (descriptor limit): check valid() once after construction.
class WakeupFd {
 public:
  WakeupFd();

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }

  void Signal() const;
  void Drain() const;

 private:
  UniqueFd fd_;
};

}  // namespace vornik
