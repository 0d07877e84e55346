#pragma once

#include <cstdint>

namespace vornik {

// The Windows error codes the program's flows speak of; errno and registry status are mapped to
// these at the platform boundary.
enum WinError : std::uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidData = 13,
  kErrorGenFailure = 31,
  kErrorSharingViolation = 32,
  kErrorInvalidParameter = 87,
  kErrorInsufficientBuffer = 122,
  kErrorAlreadyExists = 183,
  kErrorMoreData = 234,
  kErrorNoMoreItems = 259,
  kErrorOperationAborted = 995,
  kErrorIoPending = 997,
  kErrorKeyDeleted = 1018,
  kErrorBadDatabase = 1009,
  kErrorServiceAlreadyRunning = 1056,
  kErrorServiceDoesNotExist = 1060,
  kErrorServiceCannotAcceptCtrl = 1061,
  kErrorServiceNotActive = 1062,
  kErrorTimeout = 1460,
};

}  // namespace vornik
