#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vornik::testing {

// The kernel's id of the calling thread, for IsBlocked.
inline pid_t ThisThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// True while thread `tid` of this process sleeps in the kernel (state S): for a thread that has
// just called a blocking wait, the sign that the wait has begun. A test polls it with Eventually
// before it does what the wait is to notice, so that the case it is about is surely reached.
inline bool IsBlocked(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command name, which is in parentheses and may hold blanks.
  const std::string::size_type name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

}  // namespace vornik::testing
