#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/virtual_clock.h"
#include "driver/virtual_timers.h"
#include "sim/remote_endpoint.h"

namespace vornik::sim {

// The remote end of an open channel: the scripted service answers what the driver sends, and
// scripted traffic moves real bytes at a rate per real second. In, the remote sends to the
// driver; out, the remote takes the driver's bytes no faster than the rate, and says it can take
// no more (CanTake) while a full queue waits. While the driver holds the channel, the remote
// sends nothing: its traffic pauses and its answers wait until the driver lets go.
class RemoteChannel {
 public:
  // Gets the number of bytes the remote side took and what it sends back.
  using Deliver = std::function<void(std::size_t taken, std::vector<std::uint8_t> sent)>;

  // `clock` outlives the channel; `deliver` is called from the driver's timers and calls.
  RemoteChannel(driver::VirtualClock& clock, std::unique_ptr<RemoteEndpoint> endpoint,
                Deliver deliver);
  ~RemoteChannel();
  RemoteChannel(const RemoteChannel&) = delete;
  RemoteChannel& operator=(const RemoteChannel&) = delete;

  void FromDriver(std::span<const std::uint8_t> bytes);
  bool CanTake() const { return outgoing_.size() < kQueueLimit; }
  void Hold(bool hold);
  // Traffic in one direction at `rate` bytes per real second; 0 stops it.
  void SetTraffic(bool towards_remote, std::uint32_t rate);
  std::string Describe() const;

  // The bytes the remote side holds before it takes no more.
  static constexpr std::size_t kQueueLimit = 65536;

 private:
  void ScheduleTraffic(driver::VirtualMs from);
  // Moves the bytes of `step_real_s` real seconds of traffic.
  void TrafficStep(double step_real_s);
  void Take(std::span<const std::uint8_t> bytes);
  // Hands what the remote took and sends to the driver, or keeps what it sends while held.
  void Pass(std::size_t taken, std::vector<std::uint8_t> sent);

  driver::VirtualClock& clock_;
  std::unique_ptr<RemoteEndpoint> endpoint_;
  Deliver deliver_;
  std::uint32_t in_rate_ = 0;   // bytes per real second from the remote
  std::uint32_t out_rate_ = 0;  // bytes per real second the remote takes
  double in_credit_ = 0;
  double out_credit_ = 0;
  std::vector<std::uint8_t> outgoing_;  // from the driver, not yet taken by the remote
  std::uint8_t pattern_ = 0;            // the next byte the remote sends
  bool held_ = false;
  std::vector<std::uint8_t> unsent_;    // answers kept while held
  driver::VirtualTimers::Id traffic_timer_ = 0;
};

// Scripted traffic moves in steps of this much real time.
inline constexpr double kTrafficStepRealMs = 50;

}  // namespace vornik::sim
