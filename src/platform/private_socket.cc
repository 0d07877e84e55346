/*
 * Creates a Unix listening socket that only this user can reach, and checks who is on the other
 * end of each connection. ListenPrivate makes the private parent folder and clears a socket file
 * left at the path. It then binds, sets the mode, listens and records the socket file's inode. The
 * caller passes each accepted connection to PeerIsThisUser, which compares the kernel's peer
 * credentials with this process's effective user id.
 */
#include "platform/private_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/errno_error.h"
#include "platform/private_files.h"
#include "platform/unix_socket_address.h"
#include "platform/win_error.h"

namespace vornik {

UniqueFd ListenPrivate(const std::filesystem::path& socket_path, ino_t* inode,
                       std::uint32_t* error) {
  const std::optional<sockaddr_un> address = UnixSocketAddress(socket_path);
  // An empty optional from UnixSocketAddress is reported as an invalid parameter before anything
  // on disk is touched.
  if (!address) {
    *error = kErrorInvalidParameter;
    return UniqueFd();
  }
  if (const std::error_code ec = CreatePrivateDirectories(socket_path.parent_path()); ec) {
    *error = WinErrorFromErrno(ec.value());
    return UniqueFd();
  }
  std::error_code ec;
  // symlink_status looks at a link itself, not at its target, so only a real socket file is
  // removed. A link or regular file stays in place and makes bind fail. Errors of both calls are
  // ignored.
  if (std::filesystem::is_socket(std::filesystem::symlink_status(socket_path, ec))) {
    std::filesystem::remove(socket_path, ec);
  }
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  struct stat info {};
  // The mode is set before anyone may connect: listen() comes after chmod().
  if (!listener.valid() ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listener.get(), SOMAXCONN) != 0 ||
      ::lstat(socket_path.c_str(), &info) != 0) {
    *error = WinErrorFromErrno(errno);
    return UniqueFd();
  }
  *inode = info.st_ino;
  *error = kErrorSuccess;
  return listener;
}

bool PeerIsThisUser(int connection, const std::filesystem::path& socket_path) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    std::fprintf(stderr, "%s: cannot learn who connected; refused\n", socket_path.c_str());
    return false;
  }
  // A failed getsockopt above refuses the connection too, so only a matching effective user id
  // returns true.
  if (peer.uid == ::geteuid()) return true;
  std::fprintf(stderr, "%s: refused a connection of user id %u (process %d)\n",
               socket_path.c_str(), static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
  return false;
}

}  // namespace vornik
