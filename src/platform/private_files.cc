/*
 * Creates the program's folders and files with owner-only permissions and checks the root
 * directory before use. CreatePrivateDirectories makes missing folders top down, OpenPrivateFile
 * builds on it to open or create a regular file, and RootProblem turns the checks on the root into
 * a message for the user.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vornik {

std::error_code CreatePrivateDirectories(const std::filesystem::path& folder) {
  std::error_code ec;
  // An empty path (the parent of a bare relative name) and an existing folder need nothing.
  // Example: for /a/b/c with only /a present, the recursion returns at /a, then makes /a/b and
  // /a/b/c, each 0700.
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return {};
  if (const std::filesystem::path parent = folder.parent_path(); parent != folder) {
    if (ec = CreatePrivateDirectories(parent); ec) return ec;
  }
  // EEXIST is accepted because another process may make the folder at the same time.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::system_category()};
  return {};
}

UniqueFd OpenPrivateFile(const std::filesystem::path& file, int flags, std::error_code* error) {
  if (std::error_code ec = CreatePrivateDirectories(file.parent_path()); ec) {
    *error = ec;
    return UniqueFd();
  }
  // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | flags, 0600));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
    *error = {errno, std::system_category()};
    return UniqueFd();
  }
  // A FIFO or other non-regular file of the same name is refused.
  if (!S_ISREG(info.st_mode)) {
    *error = std::make_error_code(std::errc::invalid_argument);
    return UniqueFd();
  }
  // A file made before the programs kept their files private.
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::fchmod(fd.get(), 0600);
  *error = {};
  return fd;
}

std::string RootProblem(const std::filesystem::path& root) {
  if (std::error_code ec = CreatePrivateDirectories(root); ec) {
    return "cannot make the root directory " + root.string() + ": " + ec.message();
  }
  struct stat info {};
  // lstat, not stat, so a symbolic link is reported rather than followed.
  if (::lstat(root.c_str(), &info) != 0) {
    return "cannot examine the root directory " + root.string() + ": " +
           std::error_code(errno, std::system_category()).message();
  }
  if (!S_ISDIR(info.st_mode)) {
    return "the root directory " + root.string() + " is not a folder (a symbolic link?)";
  }
  if (info.st_uid != ::geteuid()) {
    return "the root directory " + root.string() + " belongs to user id " +
           std::to_string(info.st_uid) + ", not to this user";
  }
  if ((info.st_mode & 022) != 0) {
    return "others may write the root directory " + root.string() +
           "; make it the user's alone (chmod 700)";
  }
  // A root made before the programs kept it private: others may look, not write; now not even that.
  if ((info.st_mode & 077) != 0) ::chmod(root.c_str(), 0700);
  // An empty string means the root is usable.
  return {};
}

}  // namespace vornik
