/*
 * Carries out service control on the service-state store. Open reports only a missing service or
 * an invalid name. Query passes through. Start and Stop read the state first, then either change
 * it at once or return the error that state calls for.
 */
#include "osspecific/service_control_manager.h"

#include "platform/win_error.h"

namespace vornik {

StoreServiceControlManager::StoreServiceControlManager(const ServiceStateStore& store)
    : store_(store) {}

std::uint32_t StoreServiceControlManager::Open(std::string_view name) const {
  ServiceState state{};
  // Only the error matters here; the state read into `state` is not used.
  const std::uint32_t error = store_.Query(name, &state);
  // A service whose state cannot be read is still installed: opening it works, its queries fail.
  return error == kErrorServiceDoesNotExist || error == kErrorInvalidParameter ? error
                                                                              : kErrorSuccess;
}

std::uint32_t StoreServiceControlManager::Query(std::string_view name, ServiceState* state) const {
  return store_.Query(name, state);
}

std::uint32_t StoreServiceControlManager::Start(std::string_view name) const {
  ServiceState state{};
  // A failed read is returned unchanged, before any state is set.
  if (const std::uint32_t error = store_.Query(name, &state); error != kErrorSuccess) return error;
  switch (state) {
    case ServiceState::kStopped:
      // Goes straight from stopped to running; no start-pending step is written.
      return store_.Set(name, ServiceState::kRunning);
    case ServiceState::kStopPending:
      return kErrorServiceCannotAcceptCtrl;
    case ServiceState::kStartPending:
    case ServiceState::kRunning:
      break;
  }
  // Reached for start-pending and running, both reported as already running.
  return kErrorServiceAlreadyRunning;
}

std::uint32_t StoreServiceControlManager::Stop(std::string_view name) const {
  ServiceState state{};
  if (const std::uint32_t error = store_.Query(name, &state); error != kErrorSuccess) return error;
  switch (state) {
    case ServiceState::kRunning:
      return store_.Set(name, ServiceState::kStopped);
    case ServiceState::kStopped:
      return kErrorServiceNotActive;
    case ServiceState::kStartPending:
    case ServiceState::kStopPending:
      break;
  }
  // Reached for the two pending states.
  return kErrorServiceCannotAcceptCtrl;
}

}  // namespace vornik
