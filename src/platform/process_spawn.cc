#include "platform/process_spawn.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/errno_error.h"
#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"
#include "platform/win_error.h"

extern char** environ;

namespace vornik {
namespace {

// Collects the exit status of the children handed to it. One thread polls a pidfd per child (a
// pidfd becomes readable when its process ends) and a wake-up descriptor for new children.
class ChildReaper {
 public:
  static ChildReaper& Instance() {
    static ChildReaper reaper;
    return reaper;
  }

  void Watch(pid_t pid) {
    // Called through syscall(): glibc 2.36 declares pidfd_open without C linkage.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // Without a pidfd (a kernel before 5.3) the child is collected only when this process ends.
    if (!pidfd.valid()) return;
    const std::lock_guard lock(mutex_);
    arrivals_.push_back({pid, std::move(pidfd)});
    wake_.Signal();
  }

 private:
  struct Child {
    pid_t pid;
    UniqueFd pidfd;
  };

  ChildReaper() : thread_([this](std::stop_token stop) { Run(stop); }) {}

  void Run(const std::stop_token& stop) {
    const std::stop_callback wake(stop, [this] { wake_.Signal(); });
    std::vector<Child> children;
    std::vector<pollfd> fds;
    while (!stop.stop_requested()) {
      {
        const std::lock_guard lock(mutex_);
        for (Child& child : arrivals_) children.push_back(std::move(child));
        arrivals_.clear();
      }
      fds.assign(1, {wake_.fd(), POLLIN, 0});
      for (const Child& child : children) fds.push_back({child.pidfd.get(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
      if ((fds[0].revents & POLLIN) != 0) wake_.Drain();
      std::vector<Child> running;
      for (std::size_t i = 0; i < children.size(); ++i) {
        if (fds[i + 1].revents == 0) {
          running.push_back(std::move(children[i]));
        } else {
          // ECHILD: somebody else collected it (SIGCHLD ignored); it is gone either way.
          ::waitpid(children[i].pid, nullptr, WNOHANG);
        }
      }
      children = std::move(running);
    }
  }

  std::mutex mutex_;
  std::vector<Child> arrivals_;  // guarded by mutex_
  WakeupFd wake_;
  std::jthread thread_;  // last: runs on the members above
};

// posix_spawnattr_t with its cleanup.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attr_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    ::posix_spawnattr_setpgroup(&attr_, 0);
    ::posix_spawnattr_setflags(
        &attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

std::uint32_t SpawnProcess(std::span<const std::string> argv, pid_t* pid) {
  if (argv.empty() || argv.front().empty()) return kErrorInvalidParameter;
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  // posix_spawnp's signature is not const-correct; it never writes through these.
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  const SpawnAttributes attributes;
  pid_t child = 0;
  const int result =
      ::posix_spawnp(&child, pointers[0], nullptr, attributes.get(), pointers.data(), environ);
  if (result != 0) return WinErrorFromErrno(result);
  ChildReaper::Instance().Watch(child);
  if (pid != nullptr) *pid = child;
  return kErrorSuccess;
}

}  // namespace vornik
