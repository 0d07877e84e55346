#include "bluez/profile_channels.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "bluez/fake_profile_client.h"
#include "bluez/l2cap_socket.h"
#include "bluez/recording_channels.h"
#include "bluez/socket_pair_dialer.h"
#include "driver/driver_messages.h"
#include "platform/eventually.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
const driver::Uuid kSerialPort = driver::UuidFrom16(0x1101);
const driver::Uuid kDialUp = driver::UuidFrom16(0x1103);

driver::ChannelRequest SerialTo(const driver::BD_ADDR& address, const driver::Uuid& uuid = kSerialPort) {
  return {.address = address, .target = {.psm = driver::kRfcommPsm, .scn = 2, .uuid = uuid}};
}

std::string ReadSome(int fd) {
  char buffer[256];
  const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

class ProfileChannelsTest : public ::testing::Test {
 protected:
  ProfileChannelsTest() { channels.Attach(listener); }

  // One turn of the driver's loop: the sockets that are ready, then the timers due now.
  void Turn(int timeout_ms = 10) {
    std::vector<pollfd> entries;
    channels.AddEntries(entries);
    if (!entries.empty()) ::poll(entries.data(), entries.size(), timeout_ms);
    for (const pollfd& entry : entries) channels.Ready(entry);
    clock.AdvanceTo(clock.now());
  }
  template <typename Predicate>
  bool TurnUntil(Predicate done) {
    const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      Turn();
    }
    return true;
  }

  // An outgoing channel that stands, and the remote device's end of it.
  std::pair<driver::ChannelId, UniqueFd> OpenSerial() {
    const driver::ChannelId id = channels.Open(SerialTo(kPhone));
    UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
    Turn(0);
    return {id, std::move(remote)};
  }

  driver::VirtualClock clock;
  FakeProfileClient profiles;
  std::vector<driver::BD_ADDR> paired_with;
  SocketPairDialer dialer;
  ProfileChannels channels{clock, profiles, [this](const driver::BD_ADDR& address) { paired_with.push_back(address); },
                           dialer.Dial()};
  RecordingChannels listener;
};

TEST_F(ProfileChannelsTest, AnOutgoingChannelIsTheSocketOfOurClientProfileForTheService) {
  const driver::ChannelId id = channels.Open(SerialTo(kPhone));
  const driver::ChannelId second = channels.Open(SerialTo(kPhone));
  // One client profile per UUID, registered when first needed; a channel without a UUID of its own
  // goes to the serial port profile.
  ASSERT_EQ(profiles.registered.size(), 1u);
  EXPECT_EQ(profiles.registered.begin()->second.uuid, kSerialPort);
  EXPECT_FALSE(profiles.registered.begin()->second.server);
  channels.Open({.address = kPhone, .target = {.psm = driver::kRfcommPsm, .scn = 5, .uuid = {}}});
  channels.Open(SerialTo(kPhone, kDialUp));
  EXPECT_EQ(profiles.registered.size(), 2u);
  ASSERT_EQ(profiles.connections.size(), 4u);
  EXPECT_EQ(profiles.connections[0].address, kPhone);
  EXPECT_EQ(profiles.connections[0].uuid, kSerialPort);

  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  // The socket came first, as the daemon hands it over before it answers: the oldest channel has it.
  EXPECT_EQ(listener.opened, std::vector<driver::ChannelId>{id});
  Turn(0);
  EXPECT_TRUE(listener.ended.empty());

  const Bytes hello = {'A', 'T', '\r'};
  channels.Send(id, hello);
  ASSERT_TRUE(TurnUntil([&] { return listener.sent == hello.size(); }));
  EXPECT_TRUE(testing::Eventually([&] { return ReadSome(remote.get()) == "AT\r"; }));
  ASSERT_EQ(::send(remote.get(), "OK\r\n", 4, 0), 4);
  ASSERT_TRUE(TurnUntil([&] { return listener.received.size() == 4; }));
  EXPECT_EQ(listener.received, (Bytes{'O', 'K', '\r', '\n'}));

  // The remote side closes: what it sent before still arrives, then the channel ends as closed.
  ASSERT_EQ(::send(remote.get(), "BYE", 3, 0), 3);
  remote.Reset();
  ASSERT_TRUE(TurnUntil([&] { return !listener.ended.empty(); }));
  EXPECT_EQ(listener.received.size(), 7u);
  EXPECT_EQ(listener.ended[0].id, id);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kClosed);
  EXPECT_NE(second, id);
}

TEST_F(ProfileChannelsTest, AHeldChannelIsReadOnlyOnceReleasedAndKeepsWhatARemoteThatLeftSent) {
  auto [id, remote] = OpenSerial();
  channels.Hold(id, true);
  ASSERT_EQ(::send(remote.get(), "DATA", 4, 0), 4);
  remote.Reset();
  // The bytes and the hang-up are there before these turns: a channel read would take them.
  for (int turn = 0; turn < 3; ++turn) Turn(0);
  EXPECT_TRUE(listener.received.empty());
  EXPECT_TRUE(listener.ended.empty());

  channels.Hold(id, false);
  ASSERT_TRUE(TurnUntil([&] { return !listener.ended.empty(); }));
  EXPECT_EQ(listener.received, (Bytes{'D', 'A', 'T', 'A'}));
  EXPECT_EQ(listener.ended[0].id, id);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kClosed);
}

TEST_F(ProfileChannelsTest, ANewChannelOnAClosedOnesDescriptorNumberGetsNoneOfItsEvents) {
  auto [first, first_remote] = OpenSerial();
  std::vector<pollfd> entries;
  channels.AddEntries(entries);
  ASSERT_EQ(entries.size(), 1u);

  // Within the same turn, before the first channel's entry is handed over: it is closed and a
  // new one gets its descriptor number.
  channels.Close(first);
  channels.Open(SerialTo(kPhone));
  UniqueFd second_remote = profiles.Answer(ConnectOutcome::kConnected);

  // The first socket's hang-up, as poll() reported it.
  entries[0].revents = POLLERR | POLLHUP;
  for (const pollfd& entry : entries) channels.Ready(entry);
  EXPECT_TRUE(listener.ended.empty());
  EXPECT_TRUE(listener.received.empty());
  std::vector<pollfd> now;
  channels.AddEntries(now);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].fd, entries[0].fd) << "the descriptor number was not reused";
  ASSERT_EQ(::send(second_remote.get(), "OK", 2, MSG_NOSIGNAL), 2);
  ASSERT_TRUE(TurnUntil([&] { return listener.received.size() == 2; }));
  EXPECT_TRUE(listener.ended.empty());
}

struct FailureCase {
  const char* name;
  ConnectOutcome outcome;
  std::uint16_t status;
};

class ProfileChannelFailureTest : public ProfileChannelsTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProfileChannelFailureTest, EndsWithTheStatusTheCoreKnowsAfterTheAnswer) {
  const driver::ChannelId id = channels.Open(SerialTo(kPhone));
  profiles.Answer(GetParam().outcome);
  EXPECT_TRUE(listener.ended.empty());  // never from inside the daemon's answer
  Turn(0);
  ASSERT_EQ(listener.ended.size(), 1u);
  EXPECT_EQ(listener.ended[0].id, id);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kFailed);
  EXPECT_EQ(listener.ended[0].status, GetParam().status);
  EXPECT_TRUE(listener.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ProfileChannelFailureTest,
    ::testing::Values(FailureCase{"NoAnswer", ConnectOutcome::kNoAnswer, driver::kHciPageTimeout},
                      FailureCase{"Refused", ConnectOutcome::kRefused, driver::kRfcommRefused},
                      FailureCase{"AuthenticationFailed", ConnectOutcome::kAuthenticationFailed,
                                  driver::kHciAuthenticationFailure}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileChannelsTest, AnL2capChannelIsCarriedOverASocketOfOurOwn) {
  // A printer's Hardcopy data channel: no profile of the daemon's, our own socket to its PSM.
  const driver::ChannelId id = channels.Open({.address = kPhone, .target = {.psm = 0x1001, .scn = 0, .uuid = {}}});
  EXPECT_TRUE(profiles.connections.empty());
  ASSERT_EQ(dialer.dialed.size(), 1u);
  EXPECT_EQ(dialer.dialed[0].address, kPhone);
  EXPECT_EQ(dialer.dialed[0].target.psm, 0x1001);
  EXPECT_TRUE(listener.opened.empty());  // open once the connection stands, after the call
  ASSERT_TRUE(TurnUntil([&] { return !listener.opened.empty(); }));
  EXPECT_EQ(listener.opened, std::vector<driver::ChannelId>{id});

  // What the driver sends goes out in packets the channel's MTU takes; the printer's packets come in.
  const Bytes page(1500, 0x1B);
  channels.Send(id, page);
  ASSERT_TRUE(TurnUntil([&] { return listener.sent == page.size(); }));
  std::vector<std::size_t> packets;
  char packet[2048];
  for (ssize_t got; (got = ::recv(dialer.dialed[0].remote.get(), packet, sizeof packet, MSG_DONTWAIT)) > 0;) {
    packets.push_back(static_cast<std::size_t>(got));
  }
  EXPECT_EQ(packets, (std::vector<std::size_t>{kL2capDefaultMtu, kL2capDefaultMtu, 1500 - 2 * kL2capDefaultMtu}));
  ASSERT_EQ(::send(dialer.dialed[0].remote.get(), "\x06", 1, 0), 1);
  ASSERT_TRUE(TurnUntil([&] { return !listener.received.empty(); }));
  EXPECT_EQ(listener.received, Bytes{0x06});
}

// A channel of our own that cannot be made fails with the code of its kind, after the call.
struct DialFailureCase {
  const char* name;
  std::uint16_t psm;
  int error;
  std::uint16_t status;
};

class ProfileChannelsDialFailureTest : public ProfileChannelsTest,
                                       public ::testing::WithParamInterface<DialFailureCase> {};

TEST_P(ProfileChannelsDialFailureTest, EndsWithTheStatusOfItsError) {
  dialer.error = GetParam().error;
  const driver::ChannelId id = channels.Open(
      {.address = kPhone, .target = {.psm = GetParam().psm, .scn = 4, .uuid = {}}}, ProfileChannels::Route::kOwnSocket);
  EXPECT_TRUE(listener.ended.empty());
  Turn(0);
  ASSERT_EQ(listener.ended.size(), 1u);
  EXPECT_EQ(listener.ended[0].id, id);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kFailed);
  EXPECT_EQ(listener.ended[0].status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ProfileChannelsDialFailureTest,
    ::testing::Values(DialFailureCase{"L2capRefused", 0x1001, ECONNREFUSED, driver::kL2capRefused},
                      DialFailureCase{"RfcommRefused", driver::kRfcommPsm, ECONNREFUSED, driver::kRfcommRefused},
                      DialFailureCase{"NoBluetoothOnTheMachine", 0x1001, EAFNOSUPPORT, driver::kL2capRefused},
                      DialFailureCase{"NoPageAnswer", driver::kRfcommPsm, EHOSTDOWN, driver::kHciPageTimeout},
                      DialFailureCase{"AuthenticationFailed", driver::kRfcommPsm, EACCES,
                                      driver::kHciAuthenticationFailure}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileChannelsTest, AnOwnRfcommSocketGoesToTheChannelTheRecordNames) {
  // Two serial ports of one device with the same service class, on channels 3 and 7.
  driver::ChannelRequest first{.address = kPhone, .target = {.psm = driver::kRfcommPsm, .scn = 3, .uuid = kSerialPort}};
  driver::ChannelRequest second = first;
  second.target.scn = 7;
  second.authenticate = true;
  const driver::ChannelId one = channels.Open(first, ProfileChannels::Route::kOwnSocket);
  const driver::ChannelId two = channels.Open(second, ProfileChannels::Route::kOwnSocket);
  EXPECT_TRUE(profiles.connections.empty());
  EXPECT_TRUE(paired_with.empty());  // the kernel asks for the authentication on the socket itself
  ASSERT_EQ(dialer.dialed.size(), 2u);
  EXPECT_EQ(dialer.dialed[0].target, first.target);
  EXPECT_EQ(dialer.dialed[0].security, LinkSecurity::kLow);
  EXPECT_EQ(dialer.dialed[1].target, second.target);
  EXPECT_EQ(dialer.dialed[1].security, LinkSecurity::kMedium);
  ASSERT_TRUE(TurnUntil([&] { return listener.opened.size() == 2; }));
  EXPECT_EQ(listener.opened, (std::vector<driver::ChannelId>{one, two}));

  // The stream reaches the channel's own device end, and back.
  channels.Send(two, Bytes{'A', 'T', '\r'});
  ASSERT_TRUE(TurnUntil([&] { return listener.sent == 3; }));
  EXPECT_EQ(ReadSome(dialer.dialed[1].remote.get()), "AT\r");
  EXPECT_EQ(ReadSome(dialer.dialed[0].remote.get()), "");
  dialer.dialed[1].remote.Reset();
  ASSERT_TRUE(TurnUntil([&] { return !listener.ended.empty(); }));
  EXPECT_EQ(listener.ended[0].id, two);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kClosed);
}

TEST_F(ProfileChannelsTest, AnAuthenticatedLinkIsPairedBeforeTheConnection) {
  driver::ChannelRequest secure = SerialTo(kPhone);
  secure.authenticate = true;
  const driver::ChannelId refused = channels.Open(secure);
  EXPECT_EQ(paired_with, std::vector<driver::BD_ADDR>{kPhone});
  EXPECT_TRUE(profiles.connections.empty());
  channels.PairingEnded(kPhone, driver::kHciAuthenticationFailure);
  ASSERT_EQ(listener.ended.size(), 1u);
  EXPECT_EQ(listener.ended[0].id, refused);
  EXPECT_EQ(listener.ended[0].status, driver::kHciAuthenticationFailure);

  channels.Open(secure);
  channels.PairingEnded(kPhone, driver::kHciSuccess);
  EXPECT_EQ(profiles.connections.size(), 1u);
  // A device the driver holds a key for is not paired again.
  secure.paired = true;
  channels.Open(secure);
  EXPECT_EQ(profiles.connections.size(), 2u);
  EXPECT_EQ(paired_with.size(), 2u);
}

TEST_F(ProfileChannelsTest, HoldsTheApplicationBackWhileTheRemoteSideTakesNoMore) {
  auto [id, remote] = OpenSerial();
  const Bytes block(SocketChannel::kQueueLimit, 0x55);
  channels.Send(id, block);
  channels.Send(id, block);
  EXPECT_FALSE(channels.CanSend(id));
  // The remote device reads: the queue drains into the socket and the application may go on.
  std::size_t taken = 0;
  ASSERT_TRUE(TurnUntil([&] {
    char buffer[65536];
    const ssize_t got = ::recv(remote.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) taken += static_cast<std::size_t>(got);
    return taken == 2 * block.size();
  }));
  EXPECT_TRUE(channels.CanSend(id));
  EXPECT_EQ(listener.sent, 2 * block.size());
}

TEST_F(ProfileChannelsTest, OwnServicesAreServerProfilesWhoseConnectionsWaitToBeLetIn) {
  const driver::OfferedService com8{{.psm = driver::kRfcommPsm, .scn = 8, .uuid = kSerialPort}, "COM8 seriell"};
  const driver::OfferedService com9{{.psm = driver::kRfcommPsm, .scn = 9, .uuid = kDialUp}, "Modem"};
  channels.Offer(std::vector{com8, com9});
  ASSERT_EQ(profiles.registered.size(), 2u);
  const ProfileId server = profiles.Find(kSerialPort, true);
  ASSERT_NE(server, 0u);
  EXPECT_EQ(profiles.registered.at(server), (ProfileSettings{kSerialPort, true, 8, "COM8 seriell"}));
  // Offered again unchanged, the profile stays; a withdrawn one goes.
  channels.Offer(std::vector{com8});
  EXPECT_EQ(profiles.registered.size(), 1u);
  EXPECT_EQ(profiles.Find(kSerialPort, true), server);

  UniqueFd remote = profiles.HandOver(server, kPhone);
  ASSERT_EQ(listener.incoming.size(), 1u);
  EXPECT_EQ(listener.incoming[0].address, kPhone);
  EXPECT_EQ(listener.incoming[0].local, com8.local);
  const driver::ChannelId id = listener.incoming[0].id;
  // Nothing of the remote side reaches the driver before it lets the channel in.
  ASSERT_EQ(::send(remote.get(), "ATZ", 3, 0), 3);
  Turn();
  EXPECT_TRUE(listener.received.empty());
  channels.Accept(id);
  EXPECT_TRUE(listener.opened.empty());
  ASSERT_TRUE(TurnUntil([&] { return listener.received.size() == 3; }));
  EXPECT_EQ(listener.opened, std::vector<driver::ChannelId>{id});
}

TEST_F(ProfileChannelsTest, OurProfilesAskTheDaemonForTheLinkTheirChannelsWant) {
  // An own service whose link must be authenticated, or encrypted (which needs a link key as
  // well), and then neither: registered again each time.
  driver::OfferedService com8{.local = {.psm = driver::kRfcommPsm, .scn = 8, .uuid = kSerialPort},
                              .name = "COM8",
                              .authenticate = true};
  channels.Offer(std::vector{com8});
  const ProfileId strict = profiles.Find(kSerialPort, true);
  ASSERT_NE(strict, 0u);
  EXPECT_TRUE(profiles.registered.at(strict).authenticate);
  com8.authenticate = false;
  com8.encrypt = true;
  channels.Offer(std::vector{com8});
  const ProfileId encrypted = profiles.Find(kSerialPort, true);
  EXPECT_NE(encrypted, strict);
  EXPECT_TRUE(profiles.registered.at(encrypted).authenticate);
  com8.encrypt = false;
  channels.Offer(std::vector{com8});
  const ProfileId open = profiles.Find(kSerialPort, true);
  EXPECT_FALSE(profiles.registered.at(open).authenticate);
  EXPECT_EQ(profiles.registered.size(), 1u);

  // A channel that wants an authenticated link goes through a client profile that asks for it.
  driver::ChannelRequest secure = SerialTo(kPhone);
  secure.authenticate = true;
  secure.paired = true;
  const driver::ChannelId first = channels.Open(secure);
  const ProfileId strict_client = profiles.Find(kSerialPort, false);
  ASSERT_NE(strict_client, 0u);
  EXPECT_TRUE(profiles.registered.at(strict_client).authenticate);
  // One that does not waits while that connection runs, then gets the profile registered again.
  channels.Open(SerialTo(kPhone));
  EXPECT_EQ(profiles.connections.size(), 1u);
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  EXPECT_EQ(listener.opened, std::vector<driver::ChannelId>{first});
  ASSERT_EQ(profiles.connections.size(), 1u);
  const ProfileId open_client = profiles.Find(kSerialPort, false);
  EXPECT_NE(open_client, strict_client);
  EXPECT_FALSE(profiles.registered.at(open_client).authenticate);
  EXPECT_EQ(profiles.registered.size(), 2u);
}

TEST_F(ProfileChannelsTest, AnIncomingChannelTheDriverRefusesIsClosed) {
  channels.Offer(std::vector{driver::OfferedService{{.psm = driver::kRfcommPsm, .scn = 8, .uuid = kSerialPort}, "COM8"}});
  UniqueFd remote = profiles.HandOver(profiles.Find(kSerialPort, true), kPhone);
  channels.Close(listener.incoming.at(0).id);
  char byte = 0;
  EXPECT_EQ(::recv(remote.get(), &byte, 1, 0), 0);  // the remote device sees the end
  EXPECT_TRUE(listener.ended.empty());
}

TEST_F(ProfileChannelsTest, ADeviceThatVanishesOrADaemonThatLeavesEndsTheChannelsAsLinkLost) {
  auto [first, first_remote] = OpenSerial();
  auto [second, second_remote] = OpenSerial();
  const driver::BD_ADDR other = {1, 2, 3, 4, 5, 6};
  channels.DeviceGone(other);
  EXPECT_TRUE(listener.ended.empty());
  channels.DeviceGone(kPhone);
  ASSERT_EQ(listener.ended.size(), 2u);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kLinkLost);
  EXPECT_EQ(listener.ended[1].how, driver::ChannelEnd::kLinkLost);

  auto [third, third_remote] = OpenSerial();
  profiles.observer().DaemonLeft();
  ASSERT_EQ(listener.ended.size(), 3u);
  EXPECT_EQ(listener.ended[2].id, third);
  EXPECT_EQ(listener.ended[2].how, driver::ChannelEnd::kLinkLost);
}

TEST_F(ProfileChannelsTest, TheDaemonAskingToDisconnectClosesTheChannel) {
  auto [id, remote] = OpenSerial();
  profiles.observer().DisconnectionRequested(profiles.Find(kSerialPort, false), kPhone);
  ASSERT_EQ(listener.ended.size(), 1u);
  EXPECT_EQ(listener.ended[0].id, id);
  EXPECT_EQ(listener.ended[0].how, driver::ChannelEnd::kClosed);
  char byte = 0;
  EXPECT_EQ(::recv(remote.get(), &byte, 1, 0), 0);
}

TEST_F(ProfileChannelsTest, AConnectionNobodyWaitsForAnyMoreIsClosed) {
  const driver::ChannelId id = channels.Open(SerialTo(kPhone));
  channels.Close(id);
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  Turn(0);
  EXPECT_TRUE(listener.opened.empty());
  EXPECT_TRUE(listener.ended.empty());
  char byte = 0;
  EXPECT_EQ(::recv(remote.get(), &byte, 1, 0), 0);
}

TEST(ChannelEndOfErrnoTest, TheRemoteSidesOrderlyEndIsClosedAnythingElseALostLink) {
  EXPECT_EQ(ChannelEndOfErrno(0), driver::ChannelEnd::kClosed);
  EXPECT_EQ(ChannelEndOfErrno(ECONNRESET), driver::ChannelEnd::kClosed);
  EXPECT_EQ(ChannelEndOfErrno(ETIMEDOUT), driver::ChannelEnd::kLinkLost);
  EXPECT_EQ(ChannelEndOfErrno(EHOSTDOWN), driver::ChannelEnd::kLinkLost);
}

}  // namespace
}  // namespace vornik::bluez
