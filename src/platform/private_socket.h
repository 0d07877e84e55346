#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "platform/unique_fd.h"

namespace vornik {

// A listening Unix stream socket at `socket_path` (non-blocking, close-on-exec) that only this
// user may connect to: mode 0600 in a folder made 0700. A socket file left by a server that ended
// without cleaning up is replaced; anything else at the path makes the bind fail. `inode`
// receives the socket file's inode, so that its owner removes it only while it is still its own.
// An invalid descriptor on failure, with the Windows error in `error`.
UniqueFd ListenPrivate(const std::filesystem::path& socket_path, ino_t* inode,
                       std::uint32_t* error);

// Whether the peer of the connected Unix socket `connection` runs as this user. Another user's
// connection is logged on stderr with `socket_path` and its user id, to be refused by the caller.
bool PeerIsThisUser(int connection, const std::filesystem::path& socket_path);

}  // namespace vornik
