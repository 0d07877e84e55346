/*
 * Builds the handler that turns one device-control request on the simulator's own device into a
 * parsed ctl command, runs it on the driver, and returns its text.
 */
#include "sim/sim_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/ctl_command.h"

namespace vornik::sim {

DeviceControlHandler SimControlHandler(ScriptedDriver& driver) {
  return [&driver](std::uint32_t request, std::span<const std::uint8_t> input,
                   std::uint32_t capacity) {
    // Any other request code is refused with invalid function and an empty reply.
    if (request != kCtlRequestCode) return DeviceControlReply{kErrorInvalidFunction, {}};
    const std::vector<std::string> words = DecodeCtlWords(input);
    const CtlParse parse = ParseCtlCommand(words);
    CtlReply reply;
    if (parse.command) {
      reply = driver.Execute(*parse.command);
    } else {
      reply = {false, parse.error + "\n"};
    }
    // The text is cut to the caller's capacity: with capacity 10, a 25-byte report returns its
    // first 10 bytes, and the status still follows the ok flag.
    reply.text.resize(std::min<std::size_t>(reply.text.size(), capacity));
    return DeviceControlReply{reply.ok ? kErrorSuccess : kErrorInvalidParameter,
                              {reply.text.begin(), reply.text.end()}};
  };
}

}  // namespace vornik::sim
