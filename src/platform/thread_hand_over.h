#pragma once

// The thread sanitizer sees the locks of instrumented code and of the C library, not those of a
// library built without it: Qt's event queue is guarded by a futex of Qt's own, so an object one
// thread hands to another through that queue looks to the sanitizer as if both touched it at
// once. These two calls tell it what the queue guarantees: everything the sending thread did
// before `AnnounceHandOver(object)` happens before what the receiving thread does after
// `ReceiveHandOver(object)`. In every other build they are nothing.

#if defined(__SANITIZE_THREAD__)
#define VORNIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORNIK_THREAD_SANITIZER 1
#endif
#endif

#ifdef VORNIK_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace vornik {

// On the sending thread, just before the object enters the queue.
inline void AnnounceHandOver([[maybe_unused]] const void* object) {
#ifdef VORNIK_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(object));
#endif
}

// On the receiving thread, before the object is first touched there.
inline void ReceiveHandOver([[maybe_unused]] const void* object) {
#ifdef VORNIK_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(object));
#endif
}

}  // namespace vornik
