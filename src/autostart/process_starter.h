#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vornik {

// Starts programs for the program's ports without waiting for them and without a shell: the
// vector's first text names the program, the rest are its arguments exactly as given.
//
// Any thread may call.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // kErrorSuccess, or the Windows error code of the failure (kErrorFileNotFound for a program
  // that does not exist).
  virtual std::uint32_t Start(std::span<const std::string> argv) = 0;
};

// The system's process start (SpawnProcess).
class SpawningProcessStarter final : public ProcessStarter {
 public:
  std::uint32_t Start(std::span<const std::string> argv) override;
};

}  // namespace vornik
