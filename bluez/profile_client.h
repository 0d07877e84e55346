#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "driver/radio_forms.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// A profile of ours as the daemon's profile manager (org.bluez.ProfileManager1) knows it.
struct ProfileSettings {
  driver::Uuid uuid{};
  bool server = false;      // an own service that remote devices connect to; else a client
  std::uint8_t channel = 0; // the RFCOMM server channel; 0 when none is asked for
  std::string name;         // UTF-8; the service name in the record the daemon publishes
  // The daemon makes the profile's connections only over links authenticated with a link key and
  // encrypted (RequireAuthentication): it pairs first, or refuses a device that is not paired.
  bool authenticate = false;

  bool operator==(const ProfileSettings&) const = default;
};

using ProfileId = std::uint32_t;

// How the daemon's Device1.ConnectProfile ended.
enum class ConnectOutcome {
  kConnected,             // the connection came through ProfileObserver::ConnectionHandedOver
  kNoAnswer,              // the device did not answer, is unknown, or the daemon is missing
  kRefused,               // the device does not offer the service, or refused the channel
  kAuthenticationFailed,  // pairing for the link failed, was refused or cancelled
};

// What the daemon does with our profiles, on the thread that runs the bus, never from inside a
// call of ProfileClient.
class ProfileObserver {
 public:
  // The daemon hands over a connection of `profile` with the device; the observer owns it.
  virtual void ConnectionHandedOver(ProfileId profile, const driver::BD_ADDR& address, UniqueFd socket) = 0;
  // The daemon asks to let go of the connection of `profile` with the device.
  virtual void DisconnectionRequested(ProfileId profile, const driver::BD_ADDR& address) = 0;
  // The daemon left the bus (it stopped or restarts): the links it held are gone. The profiles are
  // registered again with the next one.
  virtual void DaemonLeft() = 0;

 protected:
  ~ProfileObserver() = default;
};

// Our profiles at the daemon, and connections through them.
class ProfileClient {
 public:
  virtual ~ProfileClient() = default;

  // The observer outlives the client.
  virtual void SetObserver(ProfileObserver& observer) = 0;
  // Registers the profile with the daemon, and with every daemon that starts later, until
  // Unregister.
  virtual ProfileId Register(const ProfileSettings& settings) = 0;
  virtual void Unregister(ProfileId profile) = 0;
  // Asks the daemon to connect to the device's service `uuid` through our client profile of that
  // UUID. `done` runs later, on the bus's thread (for kConnected once the daemon has handed the
  // connection over), or at once with kNoAnswer when the daemon does not know the device.
  virtual void Connect(const driver::BD_ADDR& address, const driver::Uuid& uuid,
                       std::function<void(ConnectOutcome)> done) = 0;
};

// "00001101-0000-1000-8000-00805f9b34fb", the daemon's form of a UUID.
std::string BluezUuidText(const driver::Uuid& uuid);

}  // namespace vornik::bluez
