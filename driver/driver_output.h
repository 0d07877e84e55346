#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/port_name.h"

namespace vornik::driver {

// Where the driver's actions leave the core: the I/O shell of a driver program (DriverShell), a
// recording fake in tests. Called on the core's thread, synchronously, in the order of events.
class DriverOutput {
 public:
  virtual ~DriverOutput() = default;

  // One whole C99 message for the program on COM99.
  virtual void ToProgram(std::span<const std::uint8_t> message) = 0;
  // One whole C99 message that came from the program, before the driver acts on it.
  virtual void FromProgram(std::span<const std::uint8_t> message) { (void)message; }
  // Bytes from the remote side for the application on a virtual port; answers how many of them
  // wait for the application now. The rest is dropped: nobody holds the port, or the bytes that
  // wait already fill what the port keeps (a remote side that is not held back in time).
  virtual std::size_t ToPort(const PortName& port, std::span<const std::uint8_t> bytes) = 0;
  // True from the moment so much waits for the application on `port` that its remote side is to
  // be held back, until Driver::PortDrained says that the application caught up.
  virtual bool PortBacklogged(const PortName& port) const {
    (void)port;
    return false;
  }
  // Fires callback `number` (1 to 6) of the helper library; `open_flag` goes with callback 3.
  // False when no program is registered with the library.
  virtual bool FireCallback(std::uint8_t number, bool open_flag) = 0;
};

}  // namespace vornik::driver
