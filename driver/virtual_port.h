#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_context.h"
#include "driver/pairing_desk.h"
#include "driver/port_record.h"
#include "driver/remote_endpoint.h"
#include "driver/stack_activity.h"

namespace vornik::driver {

// Port states as the port status reports them.
enum class PortState : std::uint32_t {
  kNotInUse = 0,
  kOpening = 1,
  kConnected = 2,
  kClosing = 3,
  kWaiting = 4,   // open, without a connection: an own service waiting, or a retry pending
  kInactive = 5,  // open, but the connection was refused for good (authentication failed)
};

// One virtual port offered by the driver. While an application holds it open, a client port
// connects to its record's device and service (authenticating first when the record or the
// device asks for it) and passes the application's bytes to the scripted remote service and its
// answers back; a failed connection is reported to the program as text message 1 and retried.
// An own-service port waits, while open, for a remote device to connect (Incoming); the adapter's
// security mode decides whether the device must be paired and whether the program is asked first.
// Scripted traffic moves real bytes at a rate per real second: in, the remote sends to the
// application; out, the remote takes the application's bytes no faster than the rate, and the
// application is held back (AcceptsInput) as by flow control.
class VirtualPort {
 public:
  VirtualPort(PortRecord record, DriverContext& context, StackActivity& stack,
              PairingDesk& pairing);
  ~VirtualPort();
  VirtualPort(const VirtualPort&) = delete;
  VirtualPort& operator=(const VirtualPort&) = delete;

  const PortRecord& record() const { return record_; }
  PortState state() const { return state_; }
  unsigned open_count() const { return open_count_; }
  std::uint32_t bytes_received() const { return received_; }  // remote → application
  std::uint32_t bytes_sent() const { return sent_; }          // application → remote

  // An application opened or closed the port (each open has one close).
  void Opened();
  void Closed();
  void FromApplication(std::span<const std::uint8_t> bytes);
  // The radio link to the device broke; true when the port was connected.
  bool LoseLink();
  // The remote side closed the connection; true when the port was connected.
  bool RemoteClose();
  // `device` connects to this own-service port; empty when that has begun, else why it cannot.
  std::string Incoming(const BD_ADDR& device);
  // Traffic in one direction at `rate` bytes per real second while connected; 0 stops it. The
  // connection's end stops both directions.
  void SetTraffic(bool towards_remote, std::uint32_t rate);
  // False while bytes wait for the remote side at the out rate: the application must wait.
  bool AcceptsInput() const;
  // Connected to `address` (for an own service: the device that connected).
  bool ConnectedTo(const BD_ADDR& address) const;

  // The 32-byte entry of the port status.
  void AppendStatus(std::vector<std::uint8_t>& out) const;
  std::string Describe() const;

 private:
  void Connect();
  void Establish();
  void EstablishIncoming(const BD_ADDR& address, std::uint64_t attempt);
  void Authorize(const BD_ADDR& address, std::uint64_t attempt);
  void RefuseIncoming(std::uint64_t attempt);
  void Disconnect();
  void ConnectFailed(bool retry);
  void ScheduleTraffic(VirtualMs from);
  void StopTraffic();
  // Moves the bytes of `step_real_s` real seconds of traffic.
  void TrafficStep(double step_real_s);
  void Deliver(std::span<const std::uint8_t> bytes);
  void SetBusy(bool busy);
  void CancelTimer();
  const ScenarioService* FindService(const ScenarioDevice& device) const;
  bool IsPrinterPort() const;

  PortRecord record_;
  DriverContext& context_;
  StackActivity& stack_;
  PairingDesk& pairing_;
  PortState state_ = PortState::kNotInUse;
  unsigned open_count_ = 0;
  std::uint32_t received_ = 0;
  std::uint32_t sent_ = 0;
  std::vector<std::uint8_t> pending_;  // written before the connection stood
  std::unique_ptr<RemoteEndpoint> remote_;
  const ScenarioDevice* device_ = nullptr;  // while connected
  VirtualTimers::Id timer_ = 0;
  std::uint64_t attempt_ = 0;
  bool busy_ = false;
  std::uint32_t in_rate_ = 0;   // bytes per real second from the remote
  std::uint32_t out_rate_ = 0;  // bytes per real second the remote takes
  double in_credit_ = 0;
  double out_credit_ = 0;
  std::vector<std::uint8_t> outgoing_;  // taken from the application, not yet by the remote
  std::uint8_t pattern_ = 0;            // the next byte the remote sends
  VirtualTimers::Id traffic_timer_ = 0;
  // A PIN outcome may arrive after the port is gone; the callback checks this first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

inline constexpr VirtualMs kPortRetryMs = 10000;
inline constexpr VirtualMs kPortClosingMs = 200;
inline constexpr std::size_t kPortPendingLimit = 65536;
// Scripted traffic moves in steps of this much real time.
inline constexpr double kTrafficStepRealMs = 50;

}  // namespace vornik::driver
