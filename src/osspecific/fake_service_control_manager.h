#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "osspecific/service_control_manager.h"
#include "platform/event_loop.h"

namespace vornik {

// A service control manager for tests whose services take their time, as real ones do: a stop of
// a running service passes through stop-pending and a start of a stopped one through
// start-pending, each for the time scripted for that service (none scripted: at once, like the
// store's manager), measured on the clock it is given: the fake loop's on the user-interface
// thread, the recorded sleeps of a worker. The states live in the store, so a test that queries
// the store sees them too; a pending state ends at the first call after its time has run out.
// The rules of what may be started or stopped are the store's manager's.
//
// Thread rules: any thread from which `now` may be called.
class FakeServiceControlManager final : public ServiceControlManager {
 public:
  // `store` outlives the object.
  FakeServiceControlManager(const ServiceStateStore& store, std::function<Milliseconds()> now);

  // How long `name` stays stop-pending after a stop and start-pending after a start.
  void SetStopTime(std::string_view name, Milliseconds time);
  void SetStartTime(std::string_view name, Milliseconds time);

  std::uint32_t Open(std::string_view name) const override;
  std::uint32_t Query(std::string_view name, ServiceState* state) const override;
  std::uint32_t Start(std::string_view name) const override;
  std::uint32_t Stop(std::string_view name) const override;

 private:
  struct Transition {
    ServiceState pending;
    ServiceState done;
    Milliseconds due;
  };

  // Starts the pending state of a control that succeeded, unless it completes at once.
  void BeginPending(std::string_view name, ServiceState pending, ServiceState done,
                    Milliseconds time) const;
  // Ends a pending state whose time has run out; called with the lock held.
  void Settle(std::string_view name) const;
  Milliseconds TimeOf(const std::map<std::string, Milliseconds, std::less<>>& times,
                      std::string_view name) const;

  const ServiceStateStore& store_;
  StoreServiceControlManager store_manager_;
  std::function<Milliseconds()> now_;
  mutable std::mutex mutex_;
  std::map<std::string, Milliseconds, std::less<>> stop_times_;
  std::map<std::string, Milliseconds, std::less<>> start_times_;
  mutable std::map<std::string, Transition, std::less<>> pending_;
};

}  // namespace vornik
