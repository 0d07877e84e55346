/*
 * Turns the session-end signals into callbacks with a self-pipe: the handler writes one byte per
 * signal, and the watcher's thread reads the bytes and calls on_session_end once per byte. A
 * global holds the pipe's write end, so only one watcher owns the signals at a time. Start
 * installs the handlers last, and the destructor restores the defaults before anything else.
 */
#include "shell/session_end_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace vornik {
namespace {

constexpr std::array kSessionEndSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the signal handler, which may only make async-signal-safe calls.
std::atomic<int> g_signal_pipe{-1};

extern "C" void OnSessionEndSignal(int /*signal*/) {
  // The write may change errno, which the interrupted code could be reading.
  const int saved_errno = errno;
  const int fd = g_signal_pipe.load();
  if (fd >= 0) {
    const char byte = 1;
    // When the pipe is full, the non-blocking write drops the byte, and that signal gets no
    // callback.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void SetHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : kSessionEndSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

std::unique_ptr<SessionEndWatcher> SessionEndWatcher::Start(std::function<void()> on_session_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  int expected = -1;
  // Fails when another watcher already holds the slot; both pipe ends are then closed.
  if (!g_signal_pipe.compare_exchange_strong(expected, write_end.get())) return nullptr;
  auto watcher = std::unique_ptr<SessionEndWatcher>(
      new SessionEndWatcher(std::move(read_end), std::move(write_end), std::move(on_session_end)));
  if (!watcher->wake_.valid()) return nullptr;
  SetHandlers(OnSessionEndSignal);
  return watcher;
}

SessionEndWatcher::SessionEndWatcher(UniqueFd read_end, UniqueFd write_end,
                                     std::function<void()> on_session_end)
    : read_end_(std::move(read_end)),
      write_end_(std::move(write_end)),
      on_session_end_(std::move(on_session_end)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

SessionEndWatcher::~SessionEndWatcher() {
  // Only the watcher that owns the slot resets the handlers, and default handling returns before
  // the slot is cleared.
  if (g_signal_pipe.load() == write_end_.get()) {
    SetHandlers(SIG_DFL);
    g_signal_pipe.store(-1);
  }
  thread_.request_stop();
  wake_.Signal();
  thread_.join();
}

void SessionEndWatcher::Run(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{read_end_.get(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) continue;
    char bytes[16];
    const ssize_t count = ::read(read_end_.get(), bytes, sizeof bytes);
    // Three signals arriving before one read give count 3 and three calls; a read with nothing
    // pending returns -1 and calls nothing.
    for (ssize_t i = 0; i < count && !stop.stop_requested(); ++i) on_session_end_();
  }
}

}  // namespace vornik
