#pragma once

#include <sys/socket.h>

#include <functional>
#include <map>
#include <vector>

#include "bluez/profile_client.h"

namespace vornik::bluez {

// The daemon's profile manager as the test plays it: registrations are recorded; a connection
// waits until the test answers it, with one end of a fresh socket pair for our profile and the
// other for the test, as the remote device.
class FakeProfileClient final : public ProfileClient {
 public:
  struct Connection {
    driver::BD_ADDR address{};
    driver::Uuid uuid{};
    std::function<void(ConnectOutcome)> done;
  };

  void SetObserver(ProfileObserver& observer) override { observer_ = &observer; }
  ProfileId Register(const ProfileSettings& settings) override {
    registered[next_id_] = settings;
    return next_id_++;
  }
  void Unregister(ProfileId profile) override { registered.erase(profile); }
  void Connect(const driver::BD_ADDR& address, const driver::Uuid& uuid,
               std::function<void(ConnectOutcome)> done) override {
    connections.push_back({address, uuid, std::move(done)});
  }

  // The registered profile of `uuid` and role; 0 when there is none.
  ProfileId Find(const driver::Uuid& uuid, bool server) const {
    for (const auto& [id, settings] : registered) {
      if (settings.uuid == uuid && settings.server == server) return id;
    }
    return 0;
  }
  // The daemon hands a new connection of `profile` with the device to our side; the remote end.
  UniqueFd HandOver(ProfileId profile, const driver::BD_ADDR& address) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return UniqueFd();
    observer_->ConnectionHandedOver(profile, address, UniqueFd(ends[0]));
    return UniqueFd(ends[1]);
  }
  // Answers the oldest connection asked for: success hands the socket over first, as the daemon does.
  UniqueFd Answer(ConnectOutcome outcome) {
    Connection connection = std::move(connections.front());
    connections.erase(connections.begin());
    UniqueFd remote;
    if (outcome == ConnectOutcome::kConnected) remote = HandOver(Find(connection.uuid, false), connection.address);
    connection.done(outcome);
    return remote;
  }
  ProfileObserver& observer() { return *observer_; }

  std::map<ProfileId, ProfileSettings> registered;
  std::vector<Connection> connections;

 private:
  ProfileObserver* observer_ = nullptr;
  ProfileId next_id_ = 1;
};

}  // namespace vornik::bluez
