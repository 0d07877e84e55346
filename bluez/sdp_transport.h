#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "driver/radio_forms.h"

namespace vornik::bluez {

// What an SDP connection to a device reports, on the driver's thread, never from inside the call
// that opened the connection or sent on it.
class SdpTransportListener {
 public:
  // The connection to the device's SDP server stands; requests may be sent.
  virtual void TransportOpen() = 0;
  // One whole PDU from the server.
  virtual void TransportReceived(std::span<const std::uint8_t> pdu) = 0;
  // The connection could not be made or broke; `status` is what the service query ends with
  // (kHciPageTimeout when the device does not answer, 256 when it refuses the channel …).
  virtual void TransportFailed(std::uint16_t status) = 0;

 protected:
  ~SdpTransportListener() = default;
};

// One connection to a device's SDP server (L2CAP, PSM 1). Closing is destroying it; after that
// its listener hears nothing more.
class SdpTransport {
 public:
  virtual ~SdpTransport() = default;
  // Sends one request PDU; only after TransportOpen.
  virtual void Send(std::span<const std::uint8_t> pdu) = 0;
};

// Opens connections: the L2CAP socket on a real machine, a scripted server in tests.
class SdpTransportFactory {
 public:
  virtual ~SdpTransportFactory() = default;
  // The listener outlives the transport.
  virtual std::unique_ptr<SdpTransport> Open(const driver::BD_ADDR& address,
                                             SdpTransportListener& listener) = 0;
};

}  // namespace vornik::bluez
