#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/win_error.h"

namespace vornik {

// The states of a service, numbered as the service control manager numbers them.
enum class ServiceState : std::uint32_t {
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
};

// The word that stands for a state in the store: "stopped", "start-pending", "stop-pending",
// "running".
std::string_view ServiceStateWord(ServiceState state);
std::optional<ServiceState> ParseServiceStateWord(std::string_view word);

// The service control manager's record of which services exist and what state each is in: one
// file per installed service in <root>/run/services, named after the service in lower case
// (service names compare without regard to case) and holding its state word. Every change
// replaces the file in one step, so a reader in another process sees the old or the new state,
// never a torn one. The programs that act as the services (the simulator for "Kolvo") and the
// tests set the states; the program's service control is built on Query and Set. The system's
// own services ("Spooler") exist without a file, running until someone sets another state, and
// cannot be removed (kErrorAccessDenied).
//
// Thread rules: any thread, any process; the object holds only the folder's path. Operations
// return kErrorSuccess or a Windows error code: kErrorServiceDoesNotExist for a service that is
// not installed, kErrorInvalidParameter for a name that cannot be a file name (see
// IsValidSharedName), kErrorInvalidData for a state file that holds no state word.
class ServiceStateStore {
 public:
  explicit ServiceStateStore(const std::filesystem::path& root);

  bool Exists(std::string_view name) const;
  std::uint32_t Query(std::string_view name, ServiceState* state) const;
  // Changes the state of an installed service.
  std::uint32_t Set(std::string_view name, ServiceState state) const;

  // Installs the service with `state`; a service that exists already just takes the state.
  std::uint32_t Install(std::string_view name, ServiceState state = ServiceState::kStopped) const;
  std::uint32_t Remove(std::string_view name) const;

 private:
  std::optional<std::filesystem::path> FileOf(std::string_view name) const;
  std::uint32_t Write(const std::filesystem::path& file, ServiceState state) const;

  std::filesystem::path folder_;
};

}  // namespace vornik
