/*
 * Maps POSIX errno values to Windows error codes. Several errno values share one code, and any
 * value not listed becomes kErrorGenFailure.
 */
#include "platform/errno_error.h"

#include <cerrno>

#include "platform/win_error.h"

namespace vornik {

std::uint32_t WinErrorFromErrno(int error_number) {
  switch (error_number) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    // EPERM and EBUSY come out as access denied, the same as EACCES, so callers cannot tell the
    // three apart.
    case EACCES:
    case EPERM:
    case EBUSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    // ENAMETOOLONG is reported as an invalid parameter, the same as EINVAL.
    case EINVAL:
    case ENAMETOOLONG:
      return kErrorInvalidParameter;
    case EEXIST:
      return kErrorAlreadyExists;
    case ECANCELED:
      return kErrorOperationAborted;
    case ETIMEDOUT:
      return kErrorTimeout;
    default:
      return kErrorGenFailure;
  }
}

}  // namespace vornik
