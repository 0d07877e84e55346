#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace vornik {

// A mutex shared between processes by name, standing in for CreateMutex on a named mutex: the file
// <root>/run/NAME held under an exclusive flock. The holder is the object, not the thread; the hold
// ends with the object or with the process (also when it crashes). The file itself stays: removing
// it would let two processes lock two different files of the same name.
class NamedMutex {
 public:
  // Takes the mutex without waiting. Empty when that fails, with `*error`:
  // kErrorAlreadyExists when another holder (another process or another object of this one) has
  // it, kErrorInvalidParameter for a name that cannot be a file name (see IsValidSharedName),
  // another Windows error code when the file cannot be made.
  static std::unique_ptr<NamedMutex> TryAcquire(const std::filesystem::path& root,
                                                std::string_view name, std::uint32_t* error);

 private:
  explicit NamedMutex(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace vornik
