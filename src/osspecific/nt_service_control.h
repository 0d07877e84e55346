#pragma once

#include <string_view>

#include "osspecific/service_call_context.h"
#include "osspecific/service_control_manager.h"

namespace vornik {

// The services the program deals with on Windows NT.
inline constexpr std::string_view kDriverServiceName = "Kolvo";
inline constexpr std::string_view kProgramServiceName = "Vornik";
inline constexpr std::string_view kSpoolerServiceName = "Spooler";

// Starting, stopping and watching services through the service control manager. Every operation
// opens the manager and the service itself and reports false when either does not open (only
// StartServiceByName says so in a box). Waits and boxes go through the caller's context, so the
// same operations serve the user-interface thread and the spooler's restart thread.
//
// Thread rules: any thread, through a context of that thread; the object holds no state.
class NtServiceControl {
 public:
  // `manager` outlives the object.
  explicit NtServiceControl(const ServiceControlManager& manager);

  // Sends the stop control; on success waits for the stopped state when asked (its outcome does
  // not count) and reports true. A service that was not running also gives true.
  bool StopService(std::string_view name, bool wait_for_stop, ServiceCallContext& context) const;

  // Queries the state at most 40 times, 50 ms apart, letting the user interface handle its
  // messages between queries; true as soon as it is `wanted`, false after the 40th query or at
  // once when a query fails.
  bool WaitForServiceState(std::string_view name, ServiceState wanted,
                           ServiceCallContext& context) const;

  // Waits out a pending stop (at most 301 queries, 10 ms apart, without handling messages), then
  // starts the service. True when it started or already ran. Boxes, captioned "Vornik":
  // "Opening Service failed" when the service does not open, "Could not stop Service" when it is
  // still stop-pending (the start is tried anyway), and the system's text of any other start
  // error.
  bool StartServiceByName(std::string_view name, ServiceCallContext& context) const;

  // Starts the service without boxes or waits; true also when it already runs.
  bool StartService(std::string_view name) const;

  // True when the service's state is running; a failed query counts as not running.
  bool IsServiceRunning(std::string_view name) const;

 private:
  const ServiceControlManager& manager_;
};

}  // namespace vornik
