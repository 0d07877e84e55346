/*
 * A listener for tests that records every callback the code under test makes into public members,
 * which tests then inspect once they have driven the channels. Each channel gets its own entry in
 * opened, ended and incoming, but received bytes from all channels run together without their ids,
 * and the link quality passed on opening is dropped.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "driver/radio.h"

namespace vornik::bluez {

// What a radio told the driver core about its channels, in order.
class RecordingChannels final : public driver::ChannelListener {
 public:
  struct End {
    driver::ChannelId id;
    driver::ChannelEnd how;
    std::uint16_t status;
  };
  struct Incoming {
    driver::ChannelId id;
    driver::BD_ADDR address;
    driver::ChannelTarget local;
  };

  void ChannelOpened(driver::ChannelId id, const driver::LinkQuality& /*link*/) override { opened.push_back(id); }
  void ChannelEnded(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status) override {
    ended.push_back({id, how, status});
  }
  void Received(driver::ChannelId /*id*/, std::span<const std::uint8_t> bytes) override {
    received.insert(received.end(), bytes.begin(), bytes.end());
  }
  // A running total over every call and channel, so tests compare it with the whole number of
  // bytes handed to Send.
  void Sent(driver::ChannelId /*id*/, std::size_t count) override { sent += count; }
  void IncomingChannel(driver::ChannelId id, const driver::BD_ADDR& address,
                       const driver::ChannelTarget& local) override {
    incoming.push_back({id, address, local});
  }

  std::vector<driver::ChannelId> opened;
  std::vector<End> ended;
  std::vector<std::uint8_t> received;  // from every channel, in order
  std::size_t sent = 0;
  std::vector<Incoming> incoming;
};

}  // namespace vornik::bluez
