// A stand-in for an application that the program starts on a port: it records its argument
// vector in $VORNIK_PROBE_DIR/args-PID (one argument a line, written in one step), and when its last
// argument names a device that can be opened, it echoes everything it reads there until the
// port closes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void RecordArguments(int argc, char** argv) {
  const char* dir = std::getenv("VORNIK_PROBE_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const std::string pid = std::to_string(::getpid());
  const std::filesystem::path file = std::filesystem::path(dir) / ("args-" + pid);
  const std::filesystem::path partial = std::filesystem::path(dir) / ("partial-" + pid);
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  }
  std::error_code ignored;
  std::filesystem::rename(partial, file, ignored);
}

bool WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<std::size_t>(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

void Echo(const char* device) {
  const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || !WriteAll(fd, buffer, count)) break;
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  RecordArguments(argc, argv);
  if (argc >= 2 && argv[argc - 1][0] == '/') Echo(argv[argc - 1]);
  return 0;
}
