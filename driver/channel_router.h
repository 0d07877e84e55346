#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>

#include "driver/radio.h"
#include "driver/radio_forms.h"

namespace vornik::driver {

// What uses a channel of the radio: the connection test or a virtual port.
class ChannelUser {
 public:
  virtual void ChannelOpened(const LinkQuality& link) = 0;
  // Nothing more comes for the channel after this.
  virtual void ChannelEnded(ChannelEnd how, std::uint16_t status) = 0;
  virtual void Received(std::span<const std::uint8_t> bytes) = 0;
  virtual void Sent(std::size_t count) = 0;

 protected:
  ~ChannelUser() = default;
};

// Hands what the radio tells about a channel to the part that uses it, and incoming channels to
// the handler of own services.
class ChannelRouter final : private ChannelListener {
 public:
  using IncomingHandler =
      std::function<void(ChannelId id, const BD_ADDR& address, const ChannelTarget& local)>;

  // `radio` outlives the router.
  explicit ChannelRouter(Radio& radio) : radio_(radio) { radio_.Attach(*this); }

  void SetIncomingHandler(IncomingHandler handler) { incoming_ = std::move(handler); }
  // `user` hears about channel `id` until it ends or is released.
  void Claim(ChannelId id, ChannelUser& user) { users_[id] = &user; }
  // Closes the channel at the radio; its news reach nobody any more.
  void Release(ChannelId id);
  // Forgets every channel, as the radio does on a reset.
  void Clear() { users_.clear(); }

 private:
  // ChannelListener
  void ChannelOpened(ChannelId id, const LinkQuality& link) override;
  void ChannelEnded(ChannelId id, ChannelEnd how, std::uint16_t status) override;
  void Received(ChannelId id, std::span<const std::uint8_t> bytes) override;
  void Sent(ChannelId id, std::size_t count) override;
  void IncomingChannel(ChannelId id, const BD_ADDR& address, const ChannelTarget& local) override;

  ChannelUser* Find(ChannelId id) const;

  Radio& radio_;
  IncomingHandler incoming_;
  std::map<ChannelId, ChannelUser*> users_;
};

}  // namespace vornik::driver
