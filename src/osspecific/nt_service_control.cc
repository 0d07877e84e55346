/*
 * Runs service control through a ServiceControlManager: each operation opens the named service,
 * then sends a start or stop or polls its state. Polling pauses go through the caller's context.
 * StartServiceByName also reports failures through the context's boxes, so the same code runs on
 * any thread that has a context.
 */
#include "osspecific/nt_service_control.h"

#include "platform/system_error_text.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

constexpr int kStateQueries = 40;
constexpr Milliseconds kStatePause{50};
constexpr int kStopPendingQueries = 301;
constexpr Milliseconds kStopPendingPause{10};
constexpr const char* kBoxCaption = "Vornik";

}  // namespace

NtServiceControl::NtServiceControl(const ServiceControlManager& manager) : manager_(manager) {}

bool NtServiceControl::StopService(std::string_view name, bool wait_for_stop,
                                   ServiceCallContext& context) const {
  if (manager_.Open(name) != kErrorSuccess) return false;
  const std::uint32_t error = manager_.Stop(name);
  if (error == kErrorSuccess) {
    if (wait_for_stop) WaitForServiceState(name, ServiceState::kStopped, context);
    return true;
  }
  // Any stop failure other than a service that is not active gives false.
  return error == kErrorServiceNotActive;
}

bool NtServiceControl::WaitForServiceState(std::string_view name, ServiceState wanted,
                                           ServiceCallContext& context) const {
  for (int query = 1; query <= kStateQueries; ++query) {
    ServiceState state{};
    if (manager_.Query(name, &state) != kErrorSuccess) return false;
    if (state == wanted) return true;
    // No pause after the last query: 40 queries give 39 pauses of 50 ms, about 1950 ms at most.
    if (query < kStateQueries) context.Pause(kStatePause, /*pump_messages=*/true);
  }
  return false;
}

bool NtServiceControl::StartServiceByName(std::string_view name,
                                          ServiceCallContext& context) const {
  if (manager_.Open(name) != kErrorSuccess) {
    context.ShowBox({"Opening Service failed", kBoxCaption, MsgButtons::kOk,
                     MsgIcon::kInformation, 1});
    return false;
  }
  ServiceState state{};
  bool queried = manager_.Query(name, &state) == kErrorSuccess;
  // With the first query outside the loop there are at most 301 queries and 300 pauses, about 3 s
  // of waiting.
  for (int query = 1; queried && state == ServiceState::kStopPending && query < kStopPendingQueries;
       ++query) {
    context.Pause(kStopPendingPause, /*pump_messages=*/false);
    queried = manager_.Query(name, &state) == kErrorSuccess;
  }
  // A failed query skips this box and goes straight to the start.
  if (queried && state == ServiceState::kStopPending) {
    context.ShowBox({"Could not stop Service", kBoxCaption, MsgButtons::kOk, MsgIcon::kNone, 1});
  }
  const std::uint32_t error = manager_.Start(name);
  // A service that already runs counts as started.
  if (error == kErrorSuccess || error == kErrorServiceAlreadyRunning) return true;
  context.ShowBox({SystemErrorText(error), kBoxCaption, MsgButtons::kOk, MsgIcon::kInformation, 1});
  return false;
}

bool NtServiceControl::StartService(std::string_view name) const {
  if (manager_.Open(name) != kErrorSuccess) return false;
  const std::uint32_t error = manager_.Start(name);
  return error == kErrorSuccess || error == kErrorServiceAlreadyRunning;
}

bool NtServiceControl::IsServiceRunning(std::string_view name) const {
  ServiceState state{};
  return manager_.Open(name) == kErrorSuccess && manager_.Query(name, &state) == kErrorSuccess &&
         state == ServiceState::kRunning;
}

}  // namespace vornik
