/*
 * Sits between the driver and a scripted remote endpoint. Bytes from the driver go straight to the
 * endpoint unless an outgoing rate is set; then they queue in outgoing_, and a repeating traffic
 * timer lets the endpoint take them at that rate. The same timer makes the remote send a generated
 * byte pattern at the incoming rate. Everything the remote sends passes through Pass, which keeps
 * it in unsent_ while held and otherwise hands deliver_ the count taken and the bytes sent. Rates
 * count real seconds, converted through the clock's time scale.
 */
#include "sim/remote_channel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vornik::sim {

RemoteChannel::RemoteChannel(driver::VirtualClock& clock, std::unique_ptr<RemoteEndpoint> endpoint,
                             Deliver deliver)
    : clock_(clock), endpoint_(std::move(endpoint)), deliver_(std::move(deliver)) {}

// The timer's callback captures this, so it is cancelled before the channel is destroyed.
RemoteChannel::~RemoteChannel() { clock_.timers().Cancel(traffic_timer_); }

void RemoteChannel::FromDriver(std::span<const std::uint8_t> bytes) {
  if (out_rate_ > 0) {
    outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
    return;
  }
  Take(bytes);
}

void RemoteChannel::Take(std::span<const std::uint8_t> bytes) {
  Pass(bytes.size(), endpoint_->Receive(bytes));
}

void RemoteChannel::Pass(std::size_t taken, std::vector<std::uint8_t> sent) {
  if (held_) {
    unsent_.insert(unsent_.end(), sent.begin(), sent.end());
    sent.clear();
  }
  // A call with nothing taken and nothing sent is dropped, so deliver_ never gets (0, empty).
  if (taken > 0 || !sent.empty()) deliver_(taken, std::move(sent));
}

void RemoteChannel::Hold(bool hold) {
  held_ = hold;
  if (held_ || unsent_.empty()) return;
  std::vector<std::uint8_t> waiting = std::move(unsent_);
  unsent_.clear();
  deliver_(0, std::move(waiting));
}

void RemoteChannel::SetTraffic(bool towards_remote, std::uint32_t rate) {
  (towards_remote ? out_rate_ : in_rate_) = rate;
  (towards_remote ? out_credit_ : in_credit_) = 0;
  // Turning outgoing traffic off passes the whole queue to the endpoint at once, so no queued byte
  // is left behind.
  if (towards_remote && rate == 0 && !outgoing_.empty()) {
    const std::vector<std::uint8_t> waiting = std::move(outgoing_);
    outgoing_.clear();
    Take(waiting);
  }
  ScheduleTraffic(clock_.now());
}

void RemoteChannel::ScheduleTraffic(driver::VirtualMs from) {
  clock_.timers().Cancel(traffic_timer_);
  traffic_timer_ = 0;
  if (in_rate_ == 0 && out_rate_ == 0) return;
  // One step of virtual time is 50 real ms times the time scale, rounded and at least 1: at scale
  // 10 it is 500 ms, and at 0.001 it would round to 0, so it becomes 1.
  const auto step = static_cast<driver::VirtualMs>(
      std::max(1.0, std::round(kTrafficStepRealMs * clock_.time_scale())));
  // Counted from the step's own due time: a clock that jumps far still plays every step.
  traffic_timer_ = clock_.timers().Schedule(from + step, [this, from, step] {
    // Converts the step back to real seconds: 500 / 10 / 1000 = 0.05 s, so a rate of 2000 B/s adds
    // 100 bytes of credit per step.
    TrafficStep(static_cast<double>(step) / clock_.time_scale() / 1000);
    ScheduleTraffic(from + step);
  });
}

void RemoteChannel::TrafficStep(double step_real_s) {
  // A held remote side sends nothing, and makes up for none of it later.
  if (!held_) in_credit_ += in_rate_ * step_real_s;
  out_credit_ += out_rate_ * step_real_s;
  const auto in_now = static_cast<std::size_t>(in_credit_);
  if (in_now > 0) {
    in_credit_ -= static_cast<double>(in_now);
    std::vector<std::uint8_t> bytes(in_now);
    // The bytes cycle through the 64 characters from '0' upward, and pattern_ carries the cycle on
    // across steps.
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>('0' + pattern_++ % 64);
    Pass(0, std::move(bytes));
  }
  const std::size_t out_now = std::min(outgoing_.size(), static_cast<std::size_t>(out_credit_));
  // Credit does not pile up while the driver has nothing to send.
  out_credit_ = outgoing_.empty() ? 0 : out_credit_ - static_cast<double>(out_now);
  if (out_now > 0) {
    const std::vector<std::uint8_t> taken(
        outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(out_now));
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(out_now));
    Take(taken);
  }
}

std::string RemoteChannel::Describe() const {
  std::string line;
  if (in_rate_ > 0) line += ", in " + std::to_string(in_rate_) + " B/s";
  if (out_rate_ > 0) line += ", out " + std::to_string(out_rate_) + " B/s";
  if (!outgoing_.empty()) line += ", " + std::to_string(outgoing_.size()) + " bytes queued";
  if (held_) line += ", held";
  return line;
}

}  // namespace vornik::sim
