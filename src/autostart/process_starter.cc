/*
 * Passes each program start straight to SpawnProcess and returns its error code.
 */
#include "autostart/process_starter.h"

#include "platform/process_spawn.h"

namespace vornik {

std::uint32_t SpawningProcessStarter::Start(std::span<const std::string> argv) {
  return SpawnProcess(argv);
}

}  // namespace vornik
