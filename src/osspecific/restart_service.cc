/*
 * Runs the spooler restart on its own thread: the constructor starts the thread, which stops the
 * service, waits for the stop, starts it again and then raises the finished flag.
 */
#include "osspecific/restart_service.h"

#include <utility>

namespace vornik {

TRestartService::TRestartService(const NtServiceControl& control, EventLoop& loop, UiServices& ui,
                                 std::function<void(Milliseconds)> sleep)
    : control_(control), context_(loop, ui, std::move(sleep)), thread_([this] { Execute(); }) {}

void TRestartService::Execute() {
  control_.StopService(kSpoolerServiceName, /*wait_for_stop=*/true, context_);
  control_.StartServiceByName(kSpoolerServiceName, context_);
  // Set only after both calls return, so Finished() stays false while either call runs.
  finished_.store(true);
}

void SleepOnThisThread(Milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace vornik
