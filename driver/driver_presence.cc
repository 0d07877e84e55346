/*
 * Checks for a running driver by connecting a fresh Unix stream socket to each of the two control
 * sockets below the root, since only a socket that is listening accepts.
 */
#include "driver/driver_presence.h"

#include <sys/socket.h>

#include <optional>
#include <string>

#include "driver/driver_keys.h"
#include "platform/root_dir.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"

namespace vornik::driver {
namespace {

// False when the path gives no socket address or no socket can be made.
bool Listening(const std::filesystem::path& path) {
  const std::optional<sockaddr_un> address = UnixSocketAddress(path);
  const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return address && probe.valid() &&
         ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
}

}  // namespace

bool DriverRunsBelow(const std::filesystem::path& root) {
  // A connection without a request is nothing to a device-control socket.
  return Listening(DevicePath(root, std::string(kChannelDevice) + ".ctl")) ||
         Listening(DevicePath(root, std::string(kKolvoDevice) + ".ctl"));
}

}  // namespace vornik::driver
