#include "bluez/dbus_profile_client.h"

#include <chrono>

#include "bluez/bluez_bus.h"

namespace vornik::bluez {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kManagerPath = "/org/bluez";
constexpr const char* kManagerInterface = "org.bluez.ProfileManager1";
constexpr const char* kProfileInterface = "org.bluez.Profile1";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
// A connection may wait for the person at either end to pair; the daemon gives up before this.
constexpr std::chrono::seconds kConnectTimeout{120};

}  // namespace

ConnectOutcome ConnectOutcomeOf(const sdbus::Error& error) {
  const std::string& name = error.getName();
  const std::string& message = error.getMessage();
  if (name == "org.bluez.Error.AuthenticationFailed" || name == "org.bluez.Error.AuthenticationRejected" ||
      name == "org.bluez.Error.AuthenticationCanceled") {
    return ConnectOutcome::kAuthenticationFailed;
  }
  // The daemon names a page time-out in its message; a daemon that went away or never answered,
  // or a device it forgot meanwhile, leaves the device as unreached as one out of range.
  if (message.find("page-timeout") != std::string::npos || message.find("Host is down") != std::string::npos ||
      name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.Timeout" || name == "org.freedesktop.DBus.Error.UnknownObject" ||
      name == "org.bluez.Error.DoesNotExist") {
    return ConnectOutcome::kNoAnswer;
  }
  return ConnectOutcome::kRefused;
}

DbusProfileClient::DbusProfileClient(sdbus::IConnection& bus, const DbusAdapterClient& devices)
    : bus_(bus),
      devices_(devices),
      owner_watch_(bus_, [this](const std::string& old_owner, const std::string& new_owner) {
        OwnerChanged(old_owner, new_owner);
      }) {
  manager_ = sdbus::createProxy(bus_, kService, kManagerPath);
  manager_->finishRegistration();
}

DbusProfileClient::~DbusProfileClient() {
  while (!profiles_.empty()) Unregister(profiles_.begin()->first);
}

ProfileId DbusProfileClient::Register(const ProfileSettings& settings) {
  const ProfileId id = next_id_++;
  Profile& profile = profiles_[id];
  profile.settings = settings;
  profile.object = sdbus::createObject(bus_, kProfilePathPrefix + std::to_string(id));
  profile.object->registerMethod("NewConnection")
      .onInterface(kProfileInterface)
      .implementedAs([this, id](const sdbus::ObjectPath& device, sdbus::UnixFd& socket,
                                const std::map<std::string, sdbus::Variant>& /*properties*/) {
        const std::optional<driver::BD_ADDR> address = devices_.DeviceAt(device);
        if (!CallerIsDaemon(id) || !address || observer_ == nullptr) {
          throw sdbus::Error("org.bluez.Error.Rejected", "not a connection of the daemon to one of its devices");
        }
        observer_->ConnectionHandedOver(id, *address, UniqueFd(socket.release()));
      });
  profile.object->registerMethod("RequestDisconnection")
      .onInterface(kProfileInterface)
      .implementedAs([this, id](const sdbus::ObjectPath& device) {
        if (!CallerIsDaemon(id)) throw sdbus::Error("org.bluez.Error.Rejected", "only the daemon disconnects");
        const std::optional<driver::BD_ADDR> address = devices_.DeviceAt(device);
        if (address && observer_ != nullptr) observer_->DisconnectionRequested(id, *address);
      });
  // The daemon lets go of the profile (it is shutting down); the next one gets it again.
  profile.object->registerMethod("Release").onInterface(kProfileInterface).implementedAs([] {});
  profile.object->finishRegistration();
  RegisterWithDaemon(id, profile);
  return id;
}

bool DbusProfileClient::CallerIsDaemon(ProfileId id) const {
  // Any program on the bus may call our profile objects; only the daemon hands over connections.
  return owner_watch_.FromDaemon(profiles_.at(id).object->getCurrentlyProcessedMessage());
}

void DbusProfileClient::RegisterWithDaemon(ProfileId id, const Profile& profile) {
  std::map<std::string, sdbus::Variant> options = {
      {"Name", sdbus::Variant(profile.settings.name)},
      {"Role", sdbus::Variant(std::string(profile.settings.server ? "server" : "client"))},
      {"RequireAuthentication", sdbus::Variant(profile.settings.authenticate)},
      // The driver asks the program itself, as the adapter's security mode says.
      {"RequireAuthorization", sdbus::Variant(false)},
      {"AutoConnect", sdbus::Variant(false)},
  };
  if (profile.settings.channel != 0) options["Channel"] = sdbus::Variant(std::uint16_t{profile.settings.channel});
  try {
    // A daemon that refuses or is missing leaves the profile unregistered until the next one.
    manager_->callMethodAsync("RegisterProfile")
        .onInterface(kManagerInterface)
        .withArguments(sdbus::ObjectPath(kProfilePathPrefix + std::to_string(id)), BluezUuidText(profile.settings.uuid),
                       options)
        .uponReplyInvoke([](const sdbus::Error* /*error*/) {});
  } catch (const sdbus::Error&) {
  }
}

void DbusProfileClient::Unregister(ProfileId profile) {
  if (profiles_.erase(profile) == 0) return;
  try {
    manager_->callMethodAsync("UnregisterProfile")
        .onInterface(kManagerInterface)
        .withArguments(sdbus::ObjectPath(kProfilePathPrefix + std::to_string(profile)))
        .uponReplyInvoke([](const sdbus::Error* /*error*/) {});
  } catch (const sdbus::Error&) {
    // The daemon went away and forgot the profile with it.
  }
}

void DbusProfileClient::Connect(const driver::BD_ADDR& address, const driver::Uuid& uuid,
                                std::function<void(ConnectOutcome)> done) {
  const std::optional<std::string> path = devices_.DevicePath(address);
  if (!path) {
    done(ConnectOutcome::kNoAnswer);
    return;
  }
  auto& device = connecting_[*path];
  if (!device) device = sdbus::createProxy(bus_, kService, *path);
  try {
    device->callMethodAsync("ConnectProfile")
        .onInterface(kDeviceInterface)
        .withTimeout(kConnectTimeout)
        .withArguments(BluezUuidText(uuid))
        .uponReplyInvoke([done](const sdbus::Error* error) {
          done(error == nullptr ? ConnectOutcome::kConnected : ConnectOutcomeOf(*error));
        });
  } catch (const sdbus::Error&) {
    done(ConnectOutcome::kNoAnswer);
  }
}

void DbusProfileClient::OwnerChanged(const std::string& old_owner, const std::string& new_owner) {
  if (!old_owner.empty() && observer_ != nullptr) observer_->DaemonLeft();
  if (new_owner.empty()) return;
  for (const auto& [id, profile] : profiles_) RegisterWithDaemon(id, profile);
}

}  // namespace vornik::bluez
