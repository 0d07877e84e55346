#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/port_record.h"
#include "driver/virtual_port.h"

namespace vornik::driver {

// The virtual ports the driver offers, one per port record, in record order.
class PortBank {
 public:
  // Every reference outlives the bank; it takes the router's incoming channels.
  PortBank(DriverContext& context, StackActivity& stack, PairingDesk& pairing, Radio& radio,
           ChannelRouter& router)
      : context_(context), stack_(stack), pairing_(pairing), radio_(radio), router_(router) {
    router_.SetIncomingHandler(
        [this](ChannelId id, const BD_ADDR& address, const ChannelTarget& local) {
          Incoming(id, address, local);
        });
  }

  // Takes a fresh reading of the records: a port whose record did not change keeps its state;
  // one whose record changed starts over (and connects again when it is open); ports without a
  // record are withdrawn.
  void Renumerate(std::vector<PortRecord> records);
  void WithdrawAll();

  std::vector<PortName> Offered() const;
  VirtualPort* Find(const PortName& port);
  const std::vector<std::unique_ptr<VirtualPort>>& ports() const { return ports_; }


  // The GET_VCOM_STATUS answer: count, driver time, then one entry for the channel and one per
  // port, as many as fit `capacity`.
  std::vector<std::uint8_t> Status(bool channel_open, std::uint32_t capacity) const;

  // Tells the radio which own services the ports offer now, with the link each asks for: also
  // when the adapter's security mode changed.
  void OfferOwnServices();

 private:
  // A remote device reached the own service at `local`: the port that waits there takes it, or the
  // channel is closed.
  void Incoming(ChannelId id, const BD_ADDR& address, const ChannelTarget& local);

  DriverContext& context_;
  StackActivity& stack_;
  PairingDesk& pairing_;
  Radio& radio_;
  ChannelRouter& router_;
  std::vector<std::unique_ptr<VirtualPort>> ports_;
};

inline constexpr std::size_t kPortStatusEntrySize = 32;

}  // namespace vornik::driver
