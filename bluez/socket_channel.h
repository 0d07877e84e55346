#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "driver/radio.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// One channel over a connected stream socket that the daemon handed over (an RFCOMM socket on a
// real machine, one end of a socket pair in tests), run by the driver's poll() loop. Bytes to send
// wait in a queue until the socket takes them; the socket is read only while `reading`, so that an
// incoming connection's bytes stay with the remote side until the driver lets the channel in, and
// not while held, so that the remote side is held back until the application catches up. A remote
// side that closes while the channel is held keeps what it sent before: the channel ends once
// that is read. Nothing here calls out: Ready tells what one turn of the loop brought.
// Single-threaded.
class SocketChannel {
 public:
  // What the socket did when the loop found it ready.
  struct Turn {
    std::vector<std::uint8_t> received;
    std::size_t sent = 0;                     // queued bytes the socket took
    std::optional<driver::ChannelEnd> ended;  // kClosed or kLinkLost; the socket is closed then
  };

  explicit SocketChannel(UniqueFd socket);

  int fd() const { return socket_.get(); }
  // Whether the loop is to poll the socket at all: not once it ended, nor while it is held after
  // the remote side closed (a hang-up would wake the loop at once, again and again).
  bool Watched() const { return socket_.valid() && !(held_ && hung_up_); }
  short Events() const;
  Turn Ready(short revents);

  void StartReading() { reading_ = true; }
  // Sends no more than `largest` bytes at a time: the packet size of a socket that keeps packets.
  void LimitSends(std::size_t largest) { largest_send_ = largest; }
  void HoldReading(bool hold) { held_ = hold; }
  void Queue(std::span<const std::uint8_t> bytes) { queued_.insert(queued_.end(), bytes.begin(), bytes.end()); }
  // False while so much waits that the application is held back.
  bool CanQueue() const { return queued_.size() < kQueueLimit; }

  // The bytes waiting before the application is held back.
  static constexpr std::size_t kQueueLimit = 65536;

 private:
  // Ends the channel for good: how an error of the socket ends it.
  void End(Turn& turn, int error);

  UniqueFd socket_;
  bool reading_ = false;
  std::size_t largest_send_ = SIZE_MAX;
  bool held_ = false;
  bool hung_up_ = false;  // the remote side went while the channel was held
  std::vector<std::uint8_t> queued_;
};

// How a socket error ends a channel: the remote side's orderly end (it closed the channel, or
// disconnected the link on purpose) is kClosed; anything else (the link timed out, the device went
// out of range) is kLinkLost.
driver::ChannelEnd ChannelEndOfErrno(int error);

}  // namespace vornik::bluez
