// The mocked daemon's profile side itself, through a bare Profile1 object: the tests of the
// radio's channels rely on it calling back as the daemon does.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

#include "bluez/mock_daemon_test.h"
#include "platform/eventually.h"

namespace vornik::bluez {
namespace {

constexpr const char* kSerialPort = "00001101-0000-1000-8000-00805f9b34fb";
constexpr const char* kProfilePath = "/test/profile";

// Exports a bare Profile1 object on our own connection and records what the mocked daemon calls on
// it: the device and a duplicate of the socket from NewConnection, and the device named in
// RequestDisconnection.
class MockProfilesTest : public MockDaemonTest {
 protected:
  void SetUp() override {
    MockDaemonTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function; stopping here keeps this
    // fixture from using a missing bus_ or a daemon that never started.
    if (HasFatalFailure()) return;
    phone_ = AddAdapterWithPhone();
    // Without the serial port UUID among the device's services, ConnectProfile to it would be
    // refused.
    daemon_.SetDeviceUuids(phone_, {kSerialPort});

    profile_ = sdbus::createObject(bus_->connection(), kProfilePath);
    profile_->registerMethod("NewConnection")
        .onInterface("org.bluez.Profile1")
        .implementedAs([this](const sdbus::ObjectPath& device, const sdbus::UnixFd& fd,
                              const std::map<std::string, sdbus::Variant>& /*properties*/) {
          handed_to_ = device;
          // The handler is given only a reference to the descriptor, so it keeps its own
          // duplicate, which stays open after the call returns.
          socket_ = UniqueFd(::dup(fd.get()));
        });
    profile_->registerMethod("RequestDisconnection")
        .onInterface("org.bluez.Profile1")
        .implementedAs([this](const sdbus::ObjectPath& device) { disconnect_asked_ = device; });
    // Publishes both methods on the bus; it has to follow the registerMethod calls.
    profile_->finishRegistration();
  }

  void Register(const std::string& role) {
    const std::map<std::string, sdbus::Variant> options = {{"Role", sdbus::Variant(role)},
                                                           {"Channel", sdbus::Variant(std::uint16_t{3})}};
    sdbus::createProxy(bus_->connection(), "org.bluez", "/org/bluez")
        ->callMethod("RegisterProfile")
        .onInterface("org.bluez.ProfileManager1")
        .withArguments(sdbus::ObjectPath(kProfilePath), std::string(kSerialPort), options);
  }

  // Device1.ConnectProfile, asynchronously: the mock calls NewConnection before it answers.
  std::optional<std::string>* Connect(const std::string& uuid) {
    // Kept as a member, so the proxy and the pending asynchronous call outlive this function.
    device_ = sdbus::createProxy(bus_->connection(), "org.bluez", phone_);
    device_->callMethodAsync("ConnectProfile")
        .onInterface("org.bluez.Device1")
        .withArguments(uuid)
        .uponReplyInvoke([this](const sdbus::Error* error) { outcome_ = error ? error->getName() : "ok"; });
    return &outcome_;
  }

  std::string phone_;
  std::unique_ptr<sdbus::IObject> profile_;
  std::unique_ptr<sdbus::IProxy> device_;
  std::optional<std::string> outcome_;
  std::string handed_to_;
  std::string disconnect_asked_;
  UniqueFd socket_;
};

TEST_F(MockProfilesTest, ConnectProfileHandsOneEndOfASocketPairToTheRegisteredProfile) {
  Register("client");
  const auto registrations = daemon_.Registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].path, kProfilePath);
  EXPECT_EQ(registrations[0].uuid, kSerialPort);
  EXPECT_EQ(registrations[0].options.at("Role").get<std::string>(), "client");

  const auto* outcome = Connect(kSerialPort);
  // Both NewConnection and the reply reach our connection, which handles them only while the loop
  // runs.
  ASSERT_TRUE(RunUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(**outcome, "ok");
  EXPECT_EQ(handed_to_, phone_);
  ASSERT_TRUE(socket_.valid());
  EXPECT_TRUE(daemon_.Property(phone_, "org.bluez.Device1", "Connected").get<bool>());

  UniqueFd remote = daemon_.TakeRemoteEnd(phone_, kSerialPort);
  ASSERT_TRUE(remote.valid());
  // Three bytes sent from the remote end arrive on socket_, which shows the two are the ends of
  // one pair.
  ASSERT_EQ(::send(remote.get(), "AT\r", 3, 0), 3);
  char got[8] = {};
  ASSERT_EQ(::recv(socket_.get(), got, sizeof got, 0), 3);
  EXPECT_EQ(std::string(got, 3), "AT\r");
}

TEST_F(MockProfilesTest, RefusesServicesTheDeviceLacksAndFailuresTheTestArms) {
  Register("client");
  struct Case {
    std::string uuid;
    bool armed;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"00001102-0000-1000-8000-00805f9b34fb", false, "org.bluez.Error.NotAvailable"},  // not offered
      {kSerialPort, true, "org.bluez.Error.Failed"},
  };
  for (const Case& test : cases) {
    if (test.armed) daemon_.FailNextConnect(phone_, "org.bluez.Error.Failed", "Host is down");
    // Cleared so each case waits for its own reply, not the previous case's.
    outcome_.reset();
    const auto* outcome = Connect(test.uuid);
    ASSERT_TRUE(RunUntil([&] { return outcome->has_value(); })) << test.uuid;
    EXPECT_EQ(**outcome, test.error) << test.uuid;
  }
  // Neither refused connection reached NewConnection, so socket_ was never set.
  EXPECT_FALSE(socket_.valid());
}

TEST_F(MockProfilesTest, TheTestConnectsToAServerProfileAndAsksItToDisconnect) {
  Register("server");
  UniqueFd remote = daemon_.IncomingConnection(phone_, kSerialPort);
  // IncomingConnection can return before our connection has handled NewConnection, so the test
  // waits for socket_.
  ASSERT_TRUE(RunUntil([&] { return socket_.valid(); }));
  EXPECT_EQ(handed_to_, phone_);
  ASSERT_EQ(::send(socket_.get(), "OK", 2, 0), 2);
  char got[4] = {};
  ASSERT_EQ(::recv(remote.get(), got, sizeof got, 0), 2);

  daemon_.RequestDisconnection(phone_, kSerialPort);
  ASSERT_TRUE(RunUntil([&] { return !disconnect_asked_.empty(); }));
  EXPECT_EQ(disconnect_asked_, phone_);
}

TEST_F(MockProfilesTest, ForgetsTheProfilesOfACallerThatLeftTheBus) {
  Register("server");
  ASSERT_EQ(daemon_.Registrations().size(), 1u);
  // Dropping the object and then our connection takes the registering caller off the bus; the mock
  // drops its profiles only some time later, hence Eventually.
  profile_.reset();
  bus_.reset();
  EXPECT_TRUE(testing::Eventually([&] { return daemon_.Registrations().empty(); }));
}

}  // namespace
}  // namespace vornik::bluez
