#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vornik::testing {

// How long a test waits for something another thread or process brings about. The limit only
// keeps a broken test from hanging; it is no statement about speed, so it is generous enough for
// the slowest build (the thread sanitizer's).
inline constexpr std::chrono::seconds kPatience{60};

// How many times slower than a release build this build runs (the sanitizers' builds), as the
// test set-up says in VORNIK_TEST_SLOWDOWN; 1 when it says nothing. A test that plays a world on a
// real clock against another process plays it that much slower, so that both keep the pace they
// have in a release build.
inline int Slowdown() {
  const char* text = std::getenv("VORNIK_TEST_SLOWDOWN");
  const int factor = text != nullptr ? std::atoi(text) : 1;
  return factor > 0 ? factor : 1;
}

// Polls `done` until it holds; false when it still does not after `limit`, and the test then
// fails on what it expected rather than on the time it took.
template <typename Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds limit = kPatience) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vornik::testing
