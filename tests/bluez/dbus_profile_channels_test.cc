// The radio's channels against the mocked daemon: our profile objects on a private bus, the
// daemon's ConnectProfile and NewConnection, real socket pairs as the connections.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bluez/bluez_agent.h"
#include "bluez/bluez_radio.h"
#include "bluez/dbus_adapter_client.h"
#include "bluez/dbus_profile_client.h"
#include "bluez/driver_loop.h"
#include "bluez/mock_daemon_test.h"
#include "bluez/recording_channels.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/driver_messages.h"
#include "platform/eventually.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The Serial Port class 0x1101 in its 128-bit form, the one UUID the phone is given in SetUp;
// Serial() asks for the same class by its 16-bit value.
constexpr const char* kSerialPort = "00001101-0000-1000-8000-00805f9b34fb";
// The address bytes are stored lowest octet first, so 0x56 here is the last pair of the written
// form in the trailing comment.
constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // 00:0A:3A:12:34:56

// Collects non-blocking reads until at least `size` bytes have come, so it may return more than
// asked; the result of Eventually is not checked, so a short read shows only in the caller's
// comparison.
std::string ReadAll(int fd, std::size_t size) {
  std::string text;
  testing::Eventually([&] {
    char buffer[256];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text.size() >= size;
  });
  return text;
}

class DbusProfileChannelsTest : public MockDaemonTest {
 protected:
  void SetUp() override {
    MockDaemonTest::SetUp();
    // A fatal failure in the base setup leaves no bus to build the clients on, so nothing more is
    // made.
    if (HasFatalFailure()) return;
    adapter_path_ = phone_ = AddAdapterWithPhone();
    daemon_.SetDeviceUuids(phone_, {kSerialPort});
    // Built in dependency order: the profile client needs the adapter client, and the radio needs
    // both plus the transports; Attach comes last so `events_` records from the first channel on.
    adapter_ = std::make_unique<DbusAdapterClient>(bus_->connection(), "");
    profiles_ = std::make_unique<DbusProfileClient>(bus_->connection(), *adapter_);
    radio_ = std::make_unique<BluezRadio>(clock_, *adapter_, transports_, *profiles_);
    radio_->Attach(static_cast<driver::ChannelListener&>(events_));
  }

  // Runs the driver's side as its loop does until `done` holds.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    // Each turn serves the bus first, then the radio's channel sockets, then the timers due on
    // `clock_`.
    return RunLoopUntil(*bus_, {&radio_->channel_sockets()}, &clock_, done);
  }

  driver::ChannelRequest Serial() const {
    // An RFCOMM channel request to the phone on server channel 3 for the 16-bit Serial Port class.
    return {.address = kPhone, .target = {.psm = driver::kRfcommPsm, .scn = 3, .uuid = driver::UuidFrom16(0x1101)}};
  }

  std::string adapter_path_;
  std::string phone_;
  // Declared before `transports_`, which takes it at construction; the radio is declared after
  // everything it borrows, so it is destroyed first.
  driver::VirtualClock clock_;
  // Every SDP connection attempt fails at once with EAFNOSUPPORT, whatever the address.
  SocketSdpTransports transports_{clock_, [](const driver::BD_ADDR&) { return std::variant<UniqueFd, int>(EAFNOSUPPORT); }};
  std::unique_ptr<DbusAdapterClient> adapter_;
  std::unique_ptr<DbusProfileClient> profiles_;
  std::unique_ptr<BluezRadio> radio_;
  RecordingChannels events_;
};

TEST_F(DbusProfileChannelsTest, AnOutgoingSerialConnectionCarriesBytesToTheOtherEndAndBack) {
  const driver::ChannelId id = radio_->OpenChannel(Serial());
  // Waiting for either outcome lets a failed open end the wait at once; the next assertion then
  // tells the two apart.
  ASSERT_TRUE(RunUntil([&] { return !events_.opened.empty() || !events_.ended.empty(); }));
  ASSERT_EQ(events_.opened, std::vector<driver::ChannelId>{id});

  // Opening a channel registered exactly one client-role profile for Serial Port that asks for no
  // authorization.
  const auto registrations = daemon_.Registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].uuid, kSerialPort);
  EXPECT_EQ(registrations[0].options.at("Role").get<std::string>(), "client");
  EXPECT_FALSE(registrations[0].options.at("RequireAuthorization").get<bool>());

  // The daemon's end of the socket pair it handed to our profile, standing for the phone.
  UniqueFd remote = daemon_.TakeRemoteEnd(phone_, kSerialPort);
  ASSERT_TRUE(remote.valid());
  const std::string hello = "ATI\r";
  radio_->Send(id, Bytes(hello.begin(), hello.end()));
  // `sent` counts bytes the radio reports written; all four must be out before the remote end is
  // read.
  ASSERT_TRUE(RunUntil([&] { return events_.sent == hello.size(); }));
  EXPECT_EQ(ReadAll(remote.get(), hello.size()), hello);
  ASSERT_EQ(::send(remote.get(), "OK\r\n", 4, 0), 4);
  ASSERT_TRUE(RunUntil([&] { return events_.received.size() == 4; }));
  EXPECT_EQ(std::string(events_.received.begin(), events_.received.end()), "OK\r\n");

  // Closing the phone's end gives our socket end-of-stream, which the radio reports as an ordinary
  // close.
  remote.Reset();
  ASSERT_TRUE(RunUntil([&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.ended[0].how, driver::ChannelEnd::kClosed);
}

// One refusal: `name` becomes the test's name, `error` and `message` are what the daemon answers
// ConnectProfile with, and `status` is the core status the channel must end with.
struct RefusalCase {
  const char* name;
  std::string error;    // armed at the daemon; empty: the device lacks the service
  std::string message;
  std::uint16_t status;
};

class DbusProfileRefusalTest : public DbusProfileChannelsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DbusProfileRefusalTest, AFailedConnectionEndsWithTheCoresStatus) {
  driver::ChannelRequest request = Serial();
  if (GetParam().error.empty()) {
    request.target.uuid = driver::UuidFrom16(0x1103);  // dial-up networking, which the phone lacks
  } else {
    daemon_.FailNextConnect(phone_, GetParam().error, GetParam().message);
  }
  const driver::ChannelId id = radio_->OpenChannel(request);
  ASSERT_TRUE(RunUntil([&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.ended[0].id, id);
  EXPECT_EQ(events_.ended[0].how, driver::ChannelEnd::kFailed);
  EXPECT_EQ(events_.ended[0].status, GetParam().status);
  EXPECT_TRUE(events_.opened.empty());
}

// Page timeout and "Host is down" both map to kHciPageTimeout, while a refused connection maps to
// kRfcommRefused, the same status as a service the device lacks.
INSTANTIATE_TEST_SUITE_P(
    Errors, DbusProfileRefusalTest,
    ::testing::Values(RefusalCase{"ServiceMissing", "", "", driver::kRfcommRefused},
                      RefusalCase{"PageTimeout", "org.bluez.Error.Failed", "br-connection-page-timeout",
                                  driver::kHciPageTimeout},
                      RefusalCase{"HostDown", "org.bluez.Error.Failed", "Host is down", driver::kHciPageTimeout},
                      RefusalCase{"Refused", "org.bluez.Error.Failed", "br-connection-refused", driver::kRfcommRefused},
                      RefusalCase{"AuthenticationFailed", "org.bluez.Error.AuthenticationFailed", "Authentication Failed",
                                  driver::kHciAuthenticationFailure}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DbusProfileChannelsTest, AnIncomingConnectionToAnOwnServiceIsLetInByTheDriver) {
  const driver::OfferedService com8{{.psm = driver::kRfcommPsm, .scn = 8, .uuid = driver::UuidFrom16(0x1101)}, "COM8 seriell"};
  radio_->OfferServices(std::vector{com8});
  // Offering a service registers it with the daemon through the loop, so the test waits for the
  // registration to appear.
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 1; }));
  const auto registration = daemon_.Registrations()[0];
  EXPECT_EQ(registration.options.at("Role").get<std::string>(), "server");
  EXPECT_EQ(registration.options.at("Channel").get<std::uint16_t>(), 8);
  EXPECT_EQ(registration.options.at("Name").get<std::string>(), "COM8 seriell");

  // The daemon calls NewConnection on our server profile with one end of a fresh socket pair; the
  // driver hears of it as an incoming channel.
  UniqueFd remote = daemon_.IncomingConnection(phone_, kSerialPort);
  ASSERT_TRUE(RunUntil([&] { return !events_.incoming.empty(); }));
  EXPECT_EQ(events_.incoming[0].address, kPhone);
  EXPECT_EQ(events_.incoming[0].local, com8.local);
  const driver::ChannelId id = events_.incoming[0].id;
  // The channel opens only once the driver accepts it; before that no received bytes are reported.
  radio_->AcceptChannel(id);
  ASSERT_TRUE(RunUntil([&] { return !events_.opened.empty(); }));
  ASSERT_EQ(::send(remote.get(), "RING", 4, 0), 4);
  ASSERT_TRUE(RunUntil([&] { return events_.received.size() == 4; }));

  // The daemon asks our profile to let go: the channel ends as closed by the remote side.
  daemon_.RequestDisconnection(phone_, kSerialPort);
  ASSERT_TRUE(RunUntil([&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.ended[0].id, id);
  EXPECT_EQ(events_.ended[0].how, driver::ChannelEnd::kClosed);

  // Withdrawn, the own service is no longer registered.
  radio_->OfferServices({});
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().empty(); }));
}

TEST_F(DbusProfileChannelsTest, AConnectionOurAgentLetInIsTheChannelTheDaemonThenHandsOver) {
  // The agent answers only for device object paths the adapter client knows.
  BluezAgent agent(bus_->connection(), radio_->agent_questions(),
                   [this](const std::string& path) { return adapter_->DeviceAt(path).has_value(); });
  ASSERT_TRUE(RunUntil([&] { return agent.registered(); }));
  const driver::OfferedService com8{{.psm = driver::kRfcommPsm, .scn = 8, .uuid = driver::UuidFrom16(0x1101)}, "COM8 seriell"};
  radio_->OfferServices(std::vector{com8});
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 1; }));

  // The daemon asks our agent first: that question is the driver's incoming channel.
  daemon_.AskAuthorizeService(phone_, kSerialPort);
  ASSERT_TRUE(RunUntil([&] { return !events_.incoming.empty(); }));
  EXPECT_EQ(events_.incoming[0].local, com8.local);
  const driver::ChannelId id = events_.incoming[0].id;
  radio_->AcceptChannel(id);
  ASSERT_TRUE(RunUntil([&] { return !daemon_.AgentAnswers().empty(); }));
  // The agent answered AuthorizeService for the phone's object path with "authorized" once the
  // driver accepted the channel.
  EXPECT_EQ(daemon_.AgentAnswers()[0], "AuthorizeService " + phone_ + " authorized");

  // The connection the daemon then hands over is that channel, open without a second question.
  UniqueFd remote = daemon_.IncomingConnection(phone_, kSerialPort);
  ASSERT_TRUE(RunUntil([&] { return !events_.opened.empty(); }));
  EXPECT_EQ(events_.opened, std::vector<driver::ChannelId>{id});
  // Still one incoming channel: the handed-over connection was matched to the one already
  // accepted, not reported again.
  EXPECT_EQ(events_.incoming.size(), 1u);
  ASSERT_EQ(::send(remote.get(), "RING", 4, 0), 4);
  ASSERT_TRUE(RunUntil([&] { return events_.received.size() == 4; }));

  // A connection to a service that is not ours is refused, and the driver hears nothing of it.
  daemon_.AskAuthorizeService(phone_, "00001105-0000-1000-8000-00805f9b34fb");
  // Object Push is not among the offered services, so this second question is answered with a
  // rejection.
  ASSERT_TRUE(RunUntil([&] { return daemon_.AgentAnswers().size() == 2; }));
  EXPECT_EQ(daemon_.AgentAnswers()[1], "AuthorizeService " + phone_ + " error org.bluez.Error.Rejected");
  EXPECT_EQ(events_.incoming.size(), 1u);
}

TEST_F(DbusProfileChannelsTest, OnlyTheDaemonHandsOverConnections) {
  radio_->OfferServices(std::vector{driver::OfferedService{{.psm = driver::kRfcommPsm, .scn = 8, .uuid = {}}, "COM8"}});
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 1; }));
  // Another program on the bus pretends to be the daemon; the test runs its connection too.
  auto stranger = sdbus::createSystemBusConnection();
  // A proxy to our server profile object, reached through our connection's unique name, but
  // sending from a connection that is not the daemon's.
  auto profile = sdbus::createProxy(*stranger, bus_->connection().getUniqueName(), daemon_.Registrations()[0].path);
  profile->finishRegistration();
  int ends[2];
  // A socket pair stands for the connection the stranger claims to hand over.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const UniqueFd ours(ends[0]);
  const UniqueFd theirs(ends[1]);
  std::optional<std::string> error;
  profile->callMethodAsync("NewConnection")
      .onInterface("org.bluez.Profile1")
      .withArguments(sdbus::ObjectPath(phone_), sdbus::UnixFd(ours.get()), std::map<std::string, sdbus::Variant>{})
      .uponReplyInvoke([&](const sdbus::Error* failure) { error = failure != nullptr ? failure->getName() : ""; });
  ASSERT_TRUE(RunUntil([&] {
    // The stranger's connection is outside the loop, so each turn also drains its pending messages
    // until the reply arrives.
    while (stranger->processPendingRequest()) {
    }
    return error.has_value();
  }));
  // The call is answered with Rejected, and the driver never hears of an incoming channel.
  EXPECT_EQ(*error, "org.bluez.Error.Rejected");
  EXPECT_TRUE(events_.incoming.empty());
}

}  // namespace
}  // namespace vornik::bluez
