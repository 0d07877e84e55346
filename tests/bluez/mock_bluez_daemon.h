#pragma once

#include <sdbus-c++/sdbus-c++.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/temp_root.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {

// A private bus of the test's own (dbus-daemon in a temporary folder, announced to this process
// and its children as the system bus) with python3-dbusmock playing the Bluetooth daemon from its
// bluez5 template and the profile manager of tests/bluez/mock_profiles.py. The test steers the
// daemon through the templates' org.bluez.Mock and org.bluez.ProfileMock methods and the mock's own
// org.freedesktop.DBus.Mock interface, on a connection of its own.
class MockBluezDaemon {
 public:
  MockBluezDaemon();
  ~MockBluezDaemon();
  MockBluezDaemon(const MockBluezDaemon&) = delete;
  MockBluezDaemon& operator=(const MockBluezDaemon&) = delete;

  // Whether the bus and the daemon came up; the test stops when not.
  bool ready() const { return ready_; }

  // Starts the mocked daemon; waits until it owns its name.
  bool StartDaemon();
  // Ends it; waits until its name is free.
  bool StopDaemon();
  // A second daemon takes the name over from the running one (a restart: the name gets a new
  // owner at once), which then ends. The new daemon has no adapters yet.
  bool ReplaceDaemon();

  // A daemon of few words (tests/bluez/quiet_daemon.py) takes the name over, and the running one
  // ends: it knows the adapter hci0 (00:1B:DC:0F:4E:27, "Langsam") and tells of it only when
  // GetManagedObjects asks. Its process id, for the test to stop and resume it; 0 when it did not
  // take the name.
  pid_t ReplaceWithQuietDaemon();

  // The object path of a new adapter "hciN" with the alias `alias`.
  std::string AddAdapter(const std::string& name, const std::string& alias);
  // The adapter is unplugged; its devices stay behind on the bus, as after a crash of the daemon.
  void RemoveAdapter(const std::string& name);
  // A new device of `adapter`, address "00:0A:3A:12:34:56"; the daemon knows `name` for it.
  std::string AddDevice(const std::string& adapter, const std::string& address, const std::string& name);
  // The daemon forgets the device (as after it went out of range).
  void RemoveDevice(const std::string& adapter_path, const std::string& device_path);
  // Changes properties of an object, with the PropertiesChanged signal the daemon sends.
  void UpdateProperties(const std::string& path, const std::string& interface,
                        const std::map<std::string, sdbus::Variant>& properties);
  // The value of a property of an object of the daemon.
  sdbus::Variant Property(const std::string& path, const std::string& interface, const std::string& name);
  // The calls the mock recorded for an object, in its own log form ("StartDiscovery" …).
  std::vector<std::string> Calls(const std::string& path);
  // bluez5's pairing of a device without asking anyone, as one paired before.
  void PairDevice(const std::string& adapter, const std::string& address);

  // The daemon's questions to the default agent (tests/bluez/mock_agent.py), asked without
  // waiting; AgentAnswers() lists how they ended, oldest first: "RequestPinCode <device> pin
  // 1234", "RequestPasskey <device> passkey 12", "RequestConfirmation <device> confirmed",
  // "AuthorizeService <device> authorized", "Cancel done", or "<method> <device> error <name>".
  void AskPinCode(const std::string& device);
  void AskPasskey(const std::string& device);
  void AskConfirmation(const std::string& device, std::uint32_t passkey);
  void AskAuthorizeService(const std::string& device, const std::string& uuid);
  void TellAgent(const std::string& method);  // "Cancel" or "Release"
  std::vector<std::string> AgentAnswers();
  // The unique bus name and object path of the default agent; empty ones without.
  std::pair<std::string, std::string> DefaultAgent();
  // The device's Pair asks the default agent for a PIN and succeeds only with `pin`.
  void SetDevicePin(const std::string& device, const std::string& pin);

  // The services the daemon has learnt the device offers ("00001101-0000-1000-8000-00805f9b34fb" …);
  // ConnectProfile reaches only these.
  void SetDeviceUuids(const std::string& device_path, const std::vector<std::string>& uuids);
  // A profile registered with the daemon's profile manager.
  struct Registration {
    std::string path;
    std::string uuid;
    std::map<std::string, sdbus::Variant> options;
  };
  std::vector<Registration> Registrations();
  // The remote device's end of the last connection that ConnectProfile made to `uuid`.
  UniqueFd TakeRemoteEnd(const std::string& device_path, const std::string& uuid);
  // The device connects to the server-role profile of `uuid`; the device's end of the connection.
  UniqueFd IncomingConnection(const std::string& device_path, const std::string& uuid);
  // The daemon asks the profile of `uuid` to let go of its connection to the device.
  void RequestDisconnection(const std::string& device_path, const std::string& uuid);
  // The next ConnectProfile of the device fails with this D-Bus error.
  void FailNextConnect(const std::string& device_path, const std::string& error_name, const std::string& message);

 private:
  bool DaemonOwnsName(bool owned);
  // The unique name of the daemon's connection; empty when none owns the name.
  std::string NameOwner();

  TempRoot root_;
  std::string address_;
  pid_t bus_pid_ = 0;
  pid_t daemon_pid_ = 0;
  int daemons_started_ = 0;
  std::unique_ptr<sdbus::IConnection> control_;
  bool ready_ = false;
};

}  // namespace vornik::bluez
