#pragma once

#include <cstdint>
#include <string_view>

#include "platform/service_state_store.h"

namespace vornik {

// The service control manager of Windows NT. Results are Windows error codes.
//
// Thread rules: any thread.
class ServiceControlManager {
 public:
  virtual ~ServiceControlManager() = default;

  // OpenService: kErrorServiceDoesNotExist for a service that is not installed.
  virtual std::uint32_t Open(std::string_view name) const = 0;
  virtual std::uint32_t Query(std::string_view name, ServiceState* state) const = 0;
  // StartService: kErrorServiceAlreadyRunning for a running or start-pending service,
  // kErrorServiceCannotAcceptCtrl for a stop-pending one.
  virtual std::uint32_t Start(std::string_view name) const = 0;
  // The stop control: kErrorServiceNotActive for a stopped service,
  // kErrorServiceCannotAcceptCtrl for a pending one.
  virtual std::uint32_t Stop(std::string_view name) const = 0;
};

// The manager on the service-state store. The stand-in runs no process behind a service, so a
// start or a stop completes at once: a start takes a stopped service to running, a stop takes a
// running one to stopped. Pending states arise only where another party (the simulator, a test)
// sets them.
//
// Thread rules: any thread; the object holds only the store's folder.
class StoreServiceControlManager final : public ServiceControlManager {
 public:
  // `store` outlives the object.
  explicit StoreServiceControlManager(const ServiceStateStore& store);

  std::uint32_t Open(std::string_view name) const override;
  std::uint32_t Query(std::string_view name, ServiceState* state) const override;
  std::uint32_t Start(std::string_view name) const override;
  std::uint32_t Stop(std::string_view name) const override;

 private:
  const ServiceStateStore& store_;
};

}  // namespace vornik
