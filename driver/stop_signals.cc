/*
 * Turns the stop signals into a readable file descriptor, so the driver's main loop can wait for
 * them like any other input.
 */
#include "driver/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>

namespace vornik::driver {

UniqueFd BlockStopSignals() {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGHUP);
  // The signals are blocked first, so they stay pending for the signalfd instead of running their
  // default action and ending the process.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return UniqueFd(::signalfd(-1, &stop_signals, SFD_CLOEXEC));
}

}  // namespace vornik::driver
