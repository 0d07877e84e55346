#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <memory>
#include <string>

#include "bluez/daemon_owner_watch.h"
#include "bluez/dbus_adapter_client.h"
#include "bluez/profile_client.h"

namespace vornik::bluez {

// Our profiles at the daemon over D-Bus: each is an org.bluez.Profile1 object of ours, registered
// with org.bluez.ProfileManager1 (again whenever the daemon's name gets a new owner) and
// connected through Device1.ConnectProfile. Every call to the daemon is asynchronous: the daemon
// calls our NewConnection before it answers ConnectProfile. The devices are those the adapter
// client knows. Errors of the bus never leave the client.
class DbusProfileClient final : public ProfileClient {
 public:
  // `bus` and `devices` outlive the client.
  DbusProfileClient(sdbus::IConnection& bus, const DbusAdapterClient& devices);
  ~DbusProfileClient() override;

  void SetObserver(ProfileObserver& observer) override { observer_ = &observer; }
  ProfileId Register(const ProfileSettings& settings) override;
  void Unregister(ProfileId profile) override;
  void Connect(const driver::BD_ADDR& address, const driver::Uuid& uuid,
               std::function<void(ConnectOutcome)> done) override;

 private:
  struct Profile {
    ProfileSettings settings;
    std::unique_ptr<sdbus::IObject> object;
  };

  void RegisterWithDaemon(ProfileId id, const Profile& profile);
  bool CallerIsDaemon(ProfileId id) const;
  void OwnerChanged(const std::string& old_owner, const std::string& new_owner);

  sdbus::IConnection& bus_;
  const DbusAdapterClient& devices_;
  DaemonOwnerWatch owner_watch_;
  std::unique_ptr<sdbus::IProxy> manager_;
  std::map<ProfileId, Profile> profiles_;
  ProfileId next_id_ = 1;
  // Proxies of the devices connected to, kept while the client lives: a pending connection then
  // always gets its answer, an error one when the daemon or the device went away meanwhile.
  std::map<std::string, std::unique_ptr<sdbus::IProxy>> connecting_;
  ProfileObserver* observer_ = nullptr;
};

// Where our profile objects live on the bus: kProfilePathPrefix followed by the profile's id.
inline constexpr const char* kProfilePathPrefix = "/org/vornik/kolvo/profile";

// The outcome of a failed ConnectProfile by the daemon's error.
ConnectOutcome ConnectOutcomeOf(const sdbus::Error& error);

}  // namespace vornik::bluez
