#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "bluez/sdp_transport.h"
#include "driver/poll_source.h"
#include "driver/virtual_clock.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// A query ends with this status when the device's server is silent this long after the
// connection stood or after a request.
inline constexpr driver::VirtualMs kSdpAnswerTimeoutMs = 10000;
// Statuses of connections that fail before the device is reached at all.
inline constexpr std::uint16_t kSdpStatusRefused = 256;      // "remote L2CAP hat die Verbindung nicht angenommen."
inline constexpr std::uint16_t kSdpStatusNoAnswer = 512;     // "Timeout (Gegenstelle reagiert nicht)"
inline constexpr std::uint16_t kSdpStatusNoBluetooth = 0x0303;  // the machine has no Bluetooth sockets

// The query status for the errno of a failed connection.
std::uint16_t SdpStatusOfErrno(int error);

// SDP connections over sockets run by the driver's poll() loop (a PollSource). The sockets come
// from `connect` (ConnectL2cap on a real machine; one end of a socket pair in tests). Listeners
// hear from the loop or from the core's timers, never from inside Open or Send. Single-threaded.
class SocketSdpTransports final : public SdpTransportFactory, public driver::PollSource {
 public:
  using Connector = std::function<std::variant<UniqueFd, int>(const driver::BD_ADDR& address)>;

  // `clock` outlives the factory and every transport it made.
  SocketSdpTransports(driver::VirtualClock& clock, Connector connect);
  ~SocketSdpTransports() override;

  std::unique_ptr<SdpTransport> Open(const driver::BD_ADDR& address, SdpTransportListener& listener) override;

  // driver::PollSource: the sockets of the connections.
  void AddEntries(std::vector<pollfd>& entries) override;
  std::optional<int> WaitLimitMs() const override { return std::nullopt; }
  void Ready(const pollfd& entry) override;

 private:
  class Connection;
  friend class Connection;

  driver::VirtualClock& clock_;
  Connector connect_;
  // By descriptor, with the number each was opened as; the radio owns them.
  std::map<int, std::pair<Connection*, std::uint64_t>> connections_;
  std::uint64_t opened_ = 0;
  std::map<int, std::uint64_t> polled_;  // the connection of each descriptor of the current wait
};

}  // namespace vornik::bluez
