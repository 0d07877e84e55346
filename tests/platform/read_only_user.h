#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/other_user.h"

namespace vornik {

// Runs `body` in a child process as a user who may read but not write anything below `root`:
// as root, the child becomes the unprivileged user "nobody" and the files stay root's; as
// anyone else, the folders and files lose their write permissions until the child has ended.
// Returns the child's exit code (`body`'s result), or -1 when no such user can reach `root`
// (a folder above it that others may not enter) or the child could not be started.
inline int RunAsReadOnlyUser(const std::filesystem::path& root, const std::function<int()>& body) {
  namespace fs = std::filesystem;
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    for (fs::path above = root.parent_path(); above != above.parent_path();
         above = above.parent_path()) {
      struct stat info {};
      if (::stat(above.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return -1;
    }
  }
  const auto set_modes = [&](fs::perms folders, fs::perms files) {
    std::error_code ignored;
    fs::permissions(root, folders, ignored);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root, ignored)) {
      fs::permissions(entry.path(), entry.is_directory() ? folders : files, ignored);
    }
  };
  using enum fs::perms;
  const fs::perms readable_folder = owner_read | owner_exec | group_read | group_exec |
                                    others_read | others_exec;
  const fs::perms readable_file = owner_read | group_read | others_read;
  set_modes(as_root ? readable_folder | owner_write : readable_folder,
            as_root ? readable_file | owner_write : readable_file);
  const int result = RunInChild(as_root, body);
  set_modes(readable_folder | owner_write, readable_file | owner_write);
  return result;
}

}  // namespace vornik
