#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/unique_fd.h"

namespace vornik {

// What the programs keep below the root belongs to the user who runs them alone, whatever the
// umask says: folders 0700, files and sockets 0600. A symbolic link planted where one of these
// belongs is never followed.

// Makes `folder` and every missing parent with mode 0700. A folder that exists keeps its mode.
std::error_code CreatePrivateDirectories(const std::filesystem::path& folder);

// Opens (creating when missing, with its folders) the regular file `file` for reading and
// writing with mode 0600; `flags` adds to O_RDWR | O_CREAT (O_TRUNC, say). A file of this user
// that others could read loses those rights. A symbolic link at `file` fails with ELOOP.
UniqueFd OpenPrivateFile(const std::filesystem::path& file, int flags, std::error_code* error);

// Why a root directory may not be used, or empty when it may: it must be a real folder (not a
// link) that this user owns and that no one else may write. The root is made (0700) when
// missing; one that others may only read and enter is made the user's alone.
std::string RootProblem(const std::filesystem::path& root);

}  // namespace vornik
