#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/channel_router.h"
#include "driver/driver_context.h"
#include "driver/pairing_desk.h"
#include "driver/port_record.h"
#include "driver/radio.h"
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

// One virtual port offered by the driver. While an application holds it open, a client port opens
// a channel through the radio to its record's device and service (with an authenticated link
// when the record asks for it) and passes the application's bytes to the remote service and its
// answers back; a failed connection is reported to the program as text message 1 and retried. An
// own-service port waits, while open, for a remote device to connect (Incoming); the adapter's
// security mode decides whether the device must be paired and whether the program is asked first.
// While the remote side takes no more, the application is held back (AcceptsInput) as by flow
// control; while the application falls behind (DriverOutput::PortBacklogged), the remote side is
// held back (Radio::HoldReceiving) until it catches up (Drained). Only bytes that reach the
// application's queue count as received.
class VirtualPort final : private ChannelUser {
 public:
  // Every reference outlives the port.
  VirtualPort(PortRecord record, DriverContext& context, StackActivity& stack,
              PairingDesk& pairing, Radio& radio, ChannelRouter& router);
  ~VirtualPort();
  VirtualPort(const VirtualPort&) = delete;
  VirtualPort& operator=(const VirtualPort&) = delete;

  const PortRecord& record() const { return record_; }
  PortState state() const { return state_; }
  unsigned open_count() const { return open_count_; }
  std::uint32_t bytes_received() const { return received_; }  // remote → application
  std::uint32_t bytes_sent() const { return sent_; }          // application → remote
  // The radio's channel while one is being made or stands.
  std::optional<ChannelId> channel() const { return channel_; }

  // An application opened or closed the port (each open has one close).
  void Opened();
  void Closed();
  void FromApplication(std::span<const std::uint8_t> bytes);
  // Why a remote device cannot connect to this port now; empty when it can.
  std::string WhyNotIncoming() const;
  // Where remote devices reach this own service.
  ChannelTarget LocalTarget() const;
  // Channel `id` from `address` reached this own service; false when the port does not take it.
  bool Incoming(ChannelId id, const BD_ADDR& address);
  // False while the remote side takes no more of the application's bytes.
  bool AcceptsInput() const;
  // The application caught up with what the remote side sent: the channel is read again.
  void Drained();

  // The 32-byte entry of the port status.
  void AppendStatus(std::vector<std::uint8_t>& out) const;
  std::string Describe() const;

 private:
  // ChannelUser
  void ChannelOpened(const LinkQuality& link) override;
  void ChannelEnded(ChannelEnd how, std::uint16_t status) override;
  void Received(std::span<const std::uint8_t> bytes) override;
  void Sent(std::size_t count) override;

  void Connect();
  void Authorize(std::uint64_t attempt);
  void RefuseIncoming(std::uint64_t attempt);
  void ConnectFailed(bool retry);
  // Hands over what the application wrote before the channel stood.
  void SendPending();
  void DropChannel();
  void SetBusy(bool busy);
  void CancelTimer();
  ChannelTarget RemoteTarget() const;
  bool IsPrinterPort() const;

  PortRecord record_;
  DriverContext& context_;
  StackActivity& stack_;
  PairingDesk& pairing_;
  Radio& radio_;
  ChannelRouter& router_;
  PortState state_ = PortState::kNotInUse;
  unsigned open_count_ = 0;
  std::uint32_t received_ = 0;
  std::uint32_t sent_ = 0;
  std::vector<std::uint8_t> pending_;  // written before the connection stood
  std::optional<ChannelId> channel_;
  bool holding_ = false;  // the channel's remote side is held back
  BD_ADDR remote_{};  // the device at the other end of the channel
  LinkQuality link_;  // while connected
  VirtualTimers::Id timer_ = 0;
  std::uint64_t attempt_ = 0;
  bool busy_ = false;
  // A PIN or authorization outcome may arrive after the port is gone; the callback checks this
  // first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

inline constexpr VirtualMs kPortRetryMs = 10000;
inline constexpr VirtualMs kPortClosingMs = 200;
inline constexpr std::size_t kPortPendingLimit = 65536;

}  // namespace vornik::driver
