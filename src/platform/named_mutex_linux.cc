/*
 * Takes the named mutex by opening the private file under the run folder and placing a
 * non-blocking exclusive flock on it; the lock lasts as long as the descriptor the returned object
 * holds.
 */
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "platform/errno_error.h"
#include "platform/named_mutex.h"
#include "platform/private_files.h"
#include "platform/root_dir.h"
#include "platform/shared_name.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

std::unique_ptr<NamedMutex> Fail(std::uint32_t* error, std::uint32_t code) {
  if (error != nullptr) *error = code;
  return nullptr;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::TryAcquire(const std::filesystem::path& root,
                                                   std::string_view name, std::uint32_t* error) {
  // A bad name fails before anything is made on disk.
  if (!IsValidSharedName(name)) return Fail(error, kErrorInvalidParameter);
  const std::filesystem::path path = RunPath(root, name);
  std::error_code ec;
  UniqueFd fd = OpenPrivateFile(path, 0, &ec);
  if (!fd.valid()) return Fail(error, WinErrorFromErrno(ec.value()));
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means a holder exists; any other failure is mapped from errno.
    return Fail(error, errno == EWOULDBLOCK ? kErrorAlreadyExists : WinErrorFromErrno(errno));
  }
  if (error != nullptr) *error = kErrorSuccess;
  return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(fd)));
}

}  // namespace vornik
