/*
 * Builds a Unix socket address from a path and refuses any path that would not stay NUL-terminated
 * within sun_path.
 */
#include "platform/unix_socket_address.h"

#include <sys/socket.h>

#include <cstring>

namespace vornik {

std::optional<sockaddr_un> UnixSocketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // Requiring a size below sizeof sun_path keeps the zeroed last byte as the terminator; an
  // embedded NUL would cut the path short.
  if (text.empty() || text.size() >= sizeof address.sun_path ||
      text.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

}  // namespace vornik
