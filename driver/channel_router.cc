/*
 * Passes the radio's news about each channel to the ChannelUser claimed for its id and drops news
 * for unclaimed ids. Incoming channels go to the handler, or are closed when no handler is set.
 */
#include "driver/channel_router.h"

namespace vornik::driver {

void ChannelRouter::Release(ChannelId id) {
  // Only a claimed channel is closed at the radio, so a second Release or an unknown id does
  // nothing.
  if (users_.erase(id) > 0) radio_.CloseChannel(id);
}

ChannelUser* ChannelRouter::Find(ChannelId id) const {
  const auto it = users_.find(id);
  return it == users_.end() ? nullptr : it->second;
}

void ChannelRouter::ChannelOpened(ChannelId id, const LinkQuality& link) {
  if (ChannelUser* user = Find(id)) user->ChannelOpened(link);
}

void ChannelRouter::ChannelEnded(ChannelId id, ChannelEnd how, std::uint16_t status) {
  ChannelUser* user = Find(id);
  // The entry goes before the user is told, so a Release made from inside ChannelEnded finds
  // nothing and does not close the already ended channel again.
  users_.erase(id);
  if (user != nullptr) user->ChannelEnded(how, status);
}

void ChannelRouter::Received(ChannelId id, std::span<const std::uint8_t> bytes) {
  if (ChannelUser* user = Find(id)) user->Received(bytes);
}

void ChannelRouter::Sent(ChannelId id, std::size_t count) {
  if (ChannelUser* user = Find(id)) user->Sent(count);
}

void ChannelRouter::IncomingChannel(ChannelId id, const BD_ADDR& address,
                                    const ChannelTarget& local) {
  if (incoming_) {
    incoming_(id, address, local);
  } else {
    // With no handler set, nobody would take the channel, so it is refused at once.
    radio_.CloseChannel(id);
  }
}

}  // namespace vornik::driver
