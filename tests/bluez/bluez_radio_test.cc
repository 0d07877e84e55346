/*
 * Drives BluezRadio on its own against fake adapter and profile clients, a scripted SDP transport
 * and a socket-pair dialer, with a virtual clock standing in for the driver's loop. One Listeners
 * object is attached in all four listener roles and records the reports the tests check, so each
 * test calls a radio method, plays the daemon's or device's side through the fakes, moves the
 * clock and inspects what the core heard. Many reports arrive only after the call that caused them
 * has returned, which is why tests run Advance(0) before checking. The tests cover inquiries,
 * names, service queries, pairing begun on either side, outgoing and incoming channels, mirroring
 * the daemon's pairings into a link-key store, adapter settings and Reset.
 */
#include "bluez/bluez_radio.h"

#include <gtest/gtest.h>

#include <deque>
#include <string_view>

#include "bluez/device_records.h"
#include "bluez/driver_loop.h"
#include "bluez/fake_adapter_client.h"
#include "bluez/fake_profile_client.h"
#include "bluez/piecewise_sdp_server.h"
#include "bluez/socket_pair_dialer.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/driver_doubles.h"
#include "driver/virtual_clock.h"
#include "driver/driver_messages.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One NameResolved report as the core heard it.
struct Name {
  driver::BD_ADDR address;
  std::uint8_t status;
  std::string name;
};

// Takes every report the radio makes to the core and keeps it in arrival order, in vectors or
// counters; received and sent data and authorization requests are dropped because no test here
// looks at them.
class Listeners final : public driver::DiscoveryListener,
                        public driver::ServiceListener,
                        public driver::PairingListener,
                        public driver::ChannelListener {
 public:
  // Appends each batch as given, so a device reported twice would appear twice; the inquiry test
  // relies on this to show that the radio itself drops repeats.
  void DevicesFound(std::span<const driver::FoundDevice> devices) override {
    found.insert(found.end(), devices.begin(), devices.end());
  }
  void InquiryEnded() override { ++inquiries_ended; }
  void NameResolved(const driver::BD_ADDR& address, std::uint8_t status, const std::string& name) override {
    names.push_back({address, status, name});
  }
  void ServicesFound(const driver::BD_ADDR& address, const driver::ServiceAnswer& answer) override {
    answers.emplace_back(address, answer);
  }
  void PinRequested(const driver::BD_ADDR& /*address*/) override { ++pins_requested; }
  void PairingEnded(const driver::BD_ADDR& address, std::uint8_t status, const driver::LinkKey& key,
                    const std::string& name) override {
    pairings.push_back({address, status, key, name});
  }
  void AuthorizationRequested(const driver::BD_ADDR& /*address*/, std::uint16_t /*id*/) override {}

  void ChannelOpened(driver::ChannelId id, const driver::LinkQuality& /*link*/) override { opened.push_back(id); }
  // Keeps how and with which status a channel ended, for tests that tell a lost link from a plain
  // close.
  void ChannelEnded(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status) override {
    ended.push_back({id, how, status});
  }
  void Received(driver::ChannelId /*id*/, std::span<const std::uint8_t> /*bytes*/) override {}
  void Sent(driver::ChannelId /*id*/, std::size_t /*count*/) override {}
  void IncomingChannel(driver::ChannelId id, const driver::BD_ADDR& address,
                       const driver::ChannelTarget& local) override {
    incoming.push_back({id, address, local});
  }

  // One ChannelEnded report.
  struct End {
    driver::ChannelId id;
    driver::ChannelEnd how;
    std::uint16_t status;
  };

  std::vector<driver::FoundDevice> found;
  int inquiries_ended = 0;
  std::vector<Name> names;
  std::vector<std::pair<driver::BD_ADDR, driver::ServiceAnswer>> answers;
  int pins_requested = 0;
  struct Pairing {
    driver::BD_ADDR address;
    std::uint8_t status;
    driver::LinkKey key;
    std::string name;
  };
  std::vector<Pairing> pairings;
  std::vector<driver::ChannelId> opened;
  std::vector<End> ended;
  struct Incoming {
    driver::ChannelId id;
    driver::BD_ADDR address;
    driver::ChannelTarget local;
  };
  std::vector<Incoming> incoming;
};

// The answers the radio gives to the agent's questions.
struct AgentAnswers {
  // Returns the callback the radio answers a typing question with; each answer is appended,
  // nullopt standing for a refusal. The callback captures this, so the AgentAnswers must outlive
  // any question the radio still holds.
  AgentQuestions::TypedAnswer Typed() {
    return [this](const std::optional<std::string>& text) { typed.push_back(text); };
  }
  // The same for a connection question: each verdict is appended as true to let the connection in
  // or false to refuse it.
  AgentQuestions::Verdict Verdict() {
    return [this](bool allowed) { verdicts.push_back(allowed); };
  }
  std::vector<std::optional<std::string>> typed;
  std::vector<bool> verdicts;
};

// SDP connections whose far end the test moves: it opens them, hands over the server's answers
// one at a time, or breaks them.
class ScriptedTransports final : public SdpTransportFactory {
 public:
  // The radio's end of a scripted connection: every PDU it sends is kept in the owner's sent
  // queue, and destroying it marks the owner closed, which is how tests see that the radio let go
  // of the connection.
  class Transport final : public SdpTransport {
   public:
    explicit Transport(ScriptedTransports& owner) : owner_(owner) {}
    ~Transport() override { owner_.open_ = nullptr; }
    void Send(std::span<const std::uint8_t> pdu) override { owner_.sent.emplace_back(pdu.begin(), pdu.end()); }

   private:
    ScriptedTransports& owner_;
  };

  // Keeps the address and the radio's listener; through far_end the test then plays the server
  // with TransportOpen, TransportReceived or TransportFailed. Only the most recent transport and
  // listener are kept.
  std::unique_ptr<SdpTransport> Open(const driver::BD_ADDR& address, SdpTransportListener& listener) override {
    opened_to.push_back(address);
    listener_ = &listener;
    auto transport = std::make_unique<Transport>(*this);
    open_ = transport.get();
    return transport;
  }

  bool is_open() const { return open_ != nullptr; }
  // Valid only after the radio has opened a transport.
  SdpTransportListener& far_end() { return *listener_; }

  std::vector<driver::BD_ADDR> opened_to;
  // Requests wait here in the order sent and are taken from the front.
  std::deque<Bytes> sent;

 private:
  SdpTransportListener* listener_ = nullptr;
  Transport* open_ = nullptr;
};

constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
// The 16-bit serial port class 0x1101 written out in the Bluetooth base UUID, in the form the
// daemon's agent passes it.
constexpr std::string_view kSerialPortUuid = "00001101-0000-1000-8000-00805f9b34fb";
constexpr driver::BD_ADDR kPrinter = {0x8C, 0x11, 0x4A, 0xE0, 0x20, 0x00};

class BluezRadioTest : public ::testing::Test {
 protected:
  // The same object is attached in each role; the casts select each overload of Attach.
  BluezRadioTest() {
    radio.Attach(static_cast<driver::DiscoveryListener&>(listeners));
    radio.Attach(static_cast<driver::ServiceListener&>(listeners));
    radio.Attach(static_cast<driver::PairingListener&>(listeners));
    radio.Attach(static_cast<driver::ChannelListener&>(listeners));
  }

  // Moving the virtual clock runs every timer due up to the new time.
  void Advance(driver::VirtualMs by) { clock.AdvanceTo(clock.now() + by); }
  // Lets the pairing mirror look `count` times, a second of the core's clock apart.
  void PassLooks(int count) {
    for (int look = 0; look < count; ++look) Advance(kPairingLookMs);
  }
  // Turns the driver's loop over the channels' sockets until `done` holds.
  template <typename Predicate>
  bool TurnUntil(Predicate done) {
    // Polls the radio's channel sockets with the clock until done holds; dialed channels are
    // completed on their socket, not inside a fake's call, so they need this loop.
    return RunSourcesUntil({&radio.channel_sockets()}, &clock, done);
  }
  // The radio reads the device's records, whose attribute lists are `lists`, for the core.
  void QueryRecords(const driver::BD_ADDR& device, const Bytes& lists) {
    // Counting from the answers already recorded lets the helper run after earlier queries.
    const std::size_t answered = listeners.answers.size();
    radio.QueryServices(device);
    // The connection must stand first: the radio sends nothing before TransportOpen.
    transports.far_end().TransportOpen();
    PiecewiseServer server(lists, 200);
    // Each request the radio sent goes to the server and its answer comes back, one at a time,
    // until the radio reports; the assertion holds that the radio waits for every answer before it
    // sends again.
    while (listeners.answers.size() == answered) {
      ASSERT_EQ(transports.sent.size(), 1u);
      const Bytes request = transports.sent.front();
      transports.sent.pop_front();
      transports.far_end().TransportReceived(server.Answer(request));
    }
    // Lets the radio close the transport, which it does only after the call that ended the query
    // has returned, so a following query opens a fresh one.
    Advance(0);
  }
  // The core offers one own service: the serial port on RFCOMM channel 5.
  void OfferSerialPort() {
    // The target is the RFCOMM PSM with server channel 5 and no UUID, offered under the name
    // "Seriell".
    const driver::OfferedService offered[] = {{{driver::kRfcommPsm, 5, {}}, "Seriell"}};
    radio.OfferServices(offered);
  }

  driver::VirtualClock clock;
  FakeAdapterClient adapter;
  ScriptedTransports transports;
  FakeProfileClient profiles;
  Listeners listeners;
  SocketPairDialer dialer;
  BluezRadio radio{clock, adapter, transports, profiles, dialer.Dial()};
};

TEST_F(BluezRadioTest, LocalFactsComeFromTheDaemonsAdapter) {
  // Local reads the adapter's facts on every call, so a change in the fake shows at once.
  adapter.facts->address = kPhone;
  EXPECT_EQ(radio.Local().address, kPhone);
  EXPECT_EQ(radio.Local().revision, "BlueZ");
  EXPECT_EQ(radio.Local().features, (std::array<std::uint8_t, 8>{}));
  // Without adapter facts the radio reports a default-constructed address.
  adapter.facts.reset();
  EXPECT_EQ(radio.Local().address, driver::BD_ADDR{});
}

TEST_F(BluezRadioTest, AnInquiryFindsEachDeviceOnceAndEndsAfterItsLength) {
  // The radio reports only devices heard while its inquiry runs, and each of them once.
  adapter.Hear({kPrinter, 0x040680, "Drucker"});  // heard before the inquiry: not found by it
  radio.StartInquiry(5000);
  EXPECT_TRUE(adapter.discovering);
  adapter.Hear({kPhone, 0x5A020C, "Handy"});
  adapter.Hear({kPhone, 0x5A020C, "Handy"});
  adapter.Hear({kPrinter, 0x040680, "Drucker"});
  // The phone once despite being heard twice, and the printer because it was heard again during
  // the inquiry.
  ASSERT_EQ(listeners.found.size(), 2u);
  EXPECT_EQ(listeners.found[0].address, kPhone);
  // Class 0x5A020C reaches the core as three bytes, least significant first.
  EXPECT_EQ(listeners.found[0].class_of_device, (std::array<std::uint8_t, 3>{0x0C, 0x02, 0x5A}));
  EXPECT_EQ(listeners.found[0].page_scan_repetition_mode, 1);
  EXPECT_EQ(listeners.found[1].address, kPrinter);

  // The inquiry ends exactly at its length of 5000: at 4999 nothing has happened, one more
  // millisecond ends it and stops discovery.
  Advance(4999);
  EXPECT_EQ(listeners.inquiries_ended, 0);
  EXPECT_TRUE(adapter.discovering);
  Advance(1);
  EXPECT_EQ(listeners.inquiries_ended, 1);
  EXPECT_FALSE(adapter.discovering);
  adapter.Hear({kPhone, 0x5A020C, "Handy"});
  EXPECT_EQ(listeners.found.size(), 2u);

  // The next inquiry finds every device anew.
  radio.StartInquiry(5000);
  adapter.Hear({kPhone, 0x5A020C, "Handy"});
  EXPECT_EQ(listeners.found.size(), 3u);
}

TEST_F(BluezRadioTest, ACancelledInquiryStopsWithoutEnding) {
  radio.StartInquiry(5000);
  radio.CancelInquiry();
  EXPECT_FALSE(adapter.discovering);
  // A cancelled inquiry's timer never reports its end, and devices heard afterwards are not
  // reported.
  Advance(10000);
  EXPECT_EQ(listeners.inquiries_ended, 0);
  adapter.Hear({kPhone, 0, std::nullopt});
  EXPECT_TRUE(listeners.found.empty());
}

TEST_F(BluezRadioTest, NamesComeFromTheDaemonAfterTheRequestReturned) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy von Anna"};
  adapter.devices[kPrinter] = {kPrinter, 0, std::nullopt};
  // Both answers are deferred until the calls have returned and then come in request order.
  radio.RequestName(kPhone);
  radio.RequestName(kPrinter);
  EXPECT_TRUE(listeners.names.empty());
  Advance(0);
  ASSERT_EQ(listeners.names.size(), 2u);
  EXPECT_EQ(listeners.names[0].status, driver::kHciSuccess);
  EXPECT_EQ(listeners.names[0].name, "Handy von Anna");
  EXPECT_EQ(listeners.names[1].address, kPrinter);
  // A device the daemon knows without a name is reported as a page timeout with an empty name.
  EXPECT_EQ(listeners.names[1].status, driver::kHciPageTimeout);
  EXPECT_EQ(listeners.names[1].name, "");
}

TEST_F(BluezRadioTest, AServiceQueryReadsTheRecordsOverTheTransport) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.QueryServices(kPhone);
  ASSERT_EQ(transports.opened_to, std::vector<driver::BD_ADDR>{kPhone});
  // The radio opens the transport at once but waits for it to stand before sending its first
  // request.
  EXPECT_TRUE(transports.sent.empty());  // nothing before the connection stands

  transports.far_end().TransportOpen();
  PiecewiseServer server(FiveDeviceRecords(), 200);
  while (listeners.answers.empty()) {
    ASSERT_EQ(transports.sent.size(), 1u);
    const Bytes request = transports.sent.front();
    transports.sent.pop_front();
    transports.far_end().TransportReceived(server.Answer(request));
  }
  // The five records came in two answers, so the radio had to continue its request once.
  EXPECT_EQ(server.answers(), 2);
  const auto& [address, answer] = listeners.answers[0];
  EXPECT_EQ(address, kPhone);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.name, "Handy");
  ASSERT_EQ(answer.services.size(), 5u);
  EXPECT_EQ(answer.services[1].type, driver::kServiceTypeObexPush);

  // The transport stays open while the call that ended the query is still running and is closed on
  // the next clock turn.
  EXPECT_TRUE(transports.is_open());  // closed once the call that ended the query has returned
  Advance(0);
  EXPECT_FALSE(transports.is_open());
}

TEST_F(BluezRadioTest, FailedQueriesEndWithTheirStatus) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.QueryServices(kPhone);
  // A failure before the connection stood passes its status through as the query's status.
  transports.far_end().TransportFailed(driver::kHciPageTimeout);
  ASSERT_EQ(listeners.answers.size(), 1u);
  EXPECT_EQ(listeners.answers[0].second.status, driver::kHciPageTimeout);
  EXPECT_FALSE(listeners.answers[0].second.name.has_value());  // the device never answered

  // A device that answers, but not with SDP, still has its name reported.
  Advance(0);
  radio.QueryServices(kPhone);
  transports.far_end().TransportOpen();
  // Two bytes that are no SDP answer end the query as malformed; the device did answer, so its
  // name comes with it.
  transports.far_end().TransportReceived(Bytes{0x00, 0x01});
  ASSERT_EQ(listeners.answers.size(), 2u);
  EXPECT_EQ(listeners.answers[1].second.status, kSdpStatusMalformedAnswer);
  EXPECT_EQ(listeners.answers[1].second.name, "Handy");
  EXPECT_TRUE(listeners.answers[1].second.services.empty());
}

// A query that fails after the device answered its page still tells the device's name, which the
// program asked for with it; one whose device was never reached does not.
struct FailedQueryCase {
  // The parameter's name, used as the test case's name.
  const char* name;
  std::uint16_t status;
  // Whether the failed answer must carry the daemon's name for the device.
  bool named;
};

class BluezRadioFailedQueryTest : public BluezRadioTest, public ::testing::WithParamInterface<FailedQueryCase> {};

TEST_P(BluezRadioFailedQueryTest, TheNameComesWithTheFailureWhenTheDeviceAnswered) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.QueryServices(kPhone);
  transports.far_end().TransportFailed(GetParam().status);
  ASSERT_EQ(listeners.answers.size(), 1u);
  const driver::ServiceAnswer& answer = listeners.answers[0].second;
  EXPECT_EQ(answer.status, GetParam().status);
  EXPECT_TRUE(answer.services.empty());
  if (GetParam().named) {
    EXPECT_EQ(answer.name, "Handy");
  } else {
    EXPECT_FALSE(answer.name.has_value());
  }
}

// The first three failures come after the device was reached, the last two mean it never was.
INSTANTIATE_TEST_SUITE_P(
    Statuses, BluezRadioFailedQueryTest,
    ::testing::Values(FailedQueryCase{"ChannelRefused", kSdpStatusRefused, true},
                      FailedQueryCase{"AuthenticationFailed", driver::kHciAuthenticationFailure, true},
                      FailedQueryCase{"LinkLost", 0x08, true},
                      FailedQueryCase{"PageTimeout", driver::kHciPageTimeout, false},
                      FailedQueryCase{"NoBluetoothOnTheMachine", kSdpStatusNoBluetooth, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One pairing case: the outcome the fake adapter gives and the HCI status the core must hear for
// it.
struct PairingCase {
  const char* name;
  PairingOutcome outcome;
  std::uint8_t status;
};

class BluezRadioPairingTest : public BluezRadioTest, public ::testing::WithParamInterface<PairingCase> {};

// The second Pair is ignored while the first runs, so the daemon is asked once. The fake pairs
// without a PIN, and the key stays in the daemon, so the core is handed a default-constructed key.
TEST_P(BluezRadioPairingTest, TheDaemonPairsAndTheKeyStaysWithIt) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  adapter.pairing_outcome = GetParam().outcome;
  radio.Pair(kPhone);
  radio.Pair(kPhone);  // one pairing at a time per device
  EXPECT_EQ(adapter.paired_with, std::vector<driver::BD_ADDR>{kPhone});
  EXPECT_TRUE(listeners.pairings.empty());
  Advance(0);
  EXPECT_EQ(listeners.pins_requested, 0);
  ASSERT_EQ(listeners.pairings.size(), 1u);
  EXPECT_EQ(listeners.pairings[0].address, kPhone);
  EXPECT_EQ(listeners.pairings[0].status, GetParam().status);
  EXPECT_EQ(listeners.pairings[0].key, driver::LinkKey{});
  EXPECT_EQ(listeners.pairings[0].name, "Handy");
}

// The daemon's pairing result is translated: paired to success, rejected to authentication
// failure, failed to page timeout.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BluezRadioPairingTest,
    ::testing::Values(PairingCase{"Paired", PairingOutcome::kPaired, driver::kHciSuccess},
                      PairingCase{"Rejected", PairingOutcome::kRejected, driver::kHciAuthenticationFailure},
                      PairingCase{"DeviceGone", PairingOutcome::kFailed, driver::kHciPageTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezRadioTest, AChannelThatMustBeAuthenticatedPairsThroughTheDaemonFirst) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  // authenticate makes the radio pair through the daemon before it connects the channel.
  driver::ChannelRequest secure{.address = kPhone, .target = {driver::kRfcommPsm, 2, {}}, .authenticate = true};
  adapter.pairing_outcome = PairingOutcome::kRejected;
  // A rejected pairing is reported, then ends the channel with the same status, and no profile
  // connection is made.
  const driver::ChannelId refused = radio.OpenChannel(secure);
  Advance(0);
  ASSERT_EQ(listeners.pairings.size(), 1u);
  EXPECT_EQ(listeners.pairings[0].status, driver::kHciAuthenticationFailure);
  ASSERT_EQ(listeners.ended.size(), 1u);
  EXPECT_EQ(listeners.ended[0].id, refused);
  EXPECT_EQ(listeners.ended[0].status, driver::kHciAuthenticationFailure);
  EXPECT_TRUE(profiles.connections.empty());

  adapter.pairing_outcome = PairingOutcome::kPaired;
  // Once pairing succeeds the channel goes through the daemon's profile; the daemon was asked to
  // pair on each attempt.
  const driver::ChannelId made = radio.OpenChannel(secure);
  Advance(0);
  ASSERT_EQ(listeners.pairings.size(), 2u);
  EXPECT_EQ(listeners.pairings[1].status, driver::kHciSuccess);
  ASSERT_EQ(profiles.connections.size(), 1u);
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  EXPECT_EQ(listeners.opened, std::vector<driver::ChannelId>{made});
  EXPECT_EQ(adapter.paired_with, (std::vector<driver::BD_ADDR>{kPhone, kPhone}));
}

TEST_F(BluezRadioTest, OwnServicesAndAVanishingDeviceReachTheChannels) {
  const driver::OfferedService com8{{driver::kRfcommPsm, 8, driver::UuidFrom16(0x1101)}, "COM8"};
  // Each offered service is registered as a server profile, found again by its UUID with the
  // server flag set.
  radio.OfferServices(std::vector{com8});
  ASSERT_NE(profiles.Find(driver::UuidFrom16(0x1101), true), 0u);
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  const driver::ChannelId id = radio.OpenChannel({.address = kPhone, .target = {driver::kRfcommPsm, 2, {}}});
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  ASSERT_EQ(listeners.opened, std::vector<driver::ChannelId>{id});
  // A device the daemon forgets takes its open channels with it, ended as a lost link.
  adapter.Forget(kPhone);
  ASSERT_EQ(listeners.ended.size(), 1u);
  EXPECT_EQ(listeners.ended[0].how, driver::ChannelEnd::kLinkLost);
  // Offering nothing withdraws COM8's server profile.
  radio.OfferServices({});
  EXPECT_TRUE(profiles.registered.size() == 1u && profiles.Find(driver::UuidFrom16(0x1101), true) == 0u);
}

TEST_F(BluezRadioTest, APortReachesTheChannelItsRecordNamesWhenTheDeviceOffersItsServiceTwice) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  // The queried records tell the radio which RFCOMM channels the phone offers each service on; the
  // radio's choices below depend on them.
  QueryRecords(kPhone, TwoSerialPortsAndObjectPush());
  ASSERT_EQ(listeners.answers.size(), 1u);
  ASSERT_EQ(listeners.answers[0].second.services.size(), 3u);

  // The second serial port: the daemon, which connects by service class alone, would reach the first.
  const driver::ChannelId logger =
      radio.OpenChannel({.address = kPhone, .target = {driver::kRfcommPsm, 7, driver::UuidFrom16(0x1101)}});
  // The serial port class appears on two channels, so the radio dials channel 7 itself instead of
  // asking the daemon's profile.
  EXPECT_TRUE(profiles.connections.empty());
  ASSERT_EQ(dialer.dialed.size(), 1u);
  EXPECT_EQ(dialer.dialed[0].address, kPhone);
  EXPECT_EQ(dialer.dialed[0].target.scn, 7);
  // A dialed channel opens only after the socket loop has turned.
  ASSERT_TRUE(TurnUntil([&] { return !listeners.opened.empty(); }));
  EXPECT_EQ(listeners.opened, std::vector<driver::ChannelId>{logger});

  // A service the device offers on one channel only goes through the daemon's profile.
  radio.OpenChannel({.address = kPhone, .target = {driver::kRfcommPsm, 9, driver::UuidFrom16(0x1105)}});
  EXPECT_EQ(profiles.connections.size(), 1u);
  EXPECT_EQ(dialer.dialed.size(), 1u);
}

TEST_F(BluezRadioTest, APortToADeviceTheDaemonForgotConnectsToItsChannelWhenItIsInRange) {
  // The daemon dropped the phone (not paired, not seen for a while); no search has found it since.
  const driver::ChannelId id =
      radio.OpenChannel({.address = kPhone, .target = {driver::kRfcommPsm, 2, driver::UuidFrom16(0x1101)}});
  EXPECT_TRUE(profiles.connections.empty());
  ASSERT_EQ(dialer.dialed.size(), 1u);
  EXPECT_EQ(dialer.dialed[0].address, kPhone);
  EXPECT_EQ(dialer.dialed[0].target.scn, 2);
  ASSERT_TRUE(TurnUntil([&] { return !listeners.opened.empty(); }));
  EXPECT_EQ(listeners.opened, std::vector<driver::ChannelId>{id});
}

TEST_F(BluezRadioTest, TheConnectionTestsL2capChannelIsCarried) {
  adapter.devices[kPrinter] = {kPrinter, 0x040680, "Drucker"};
  // A test channel to an L2CAP PSM is dialed by its PSM, with no server channel.
  const driver::ChannelId id = radio.OpenChannel({.address = kPrinter, .target = {0x1001, 0, {}}, .test = true});
  ASSERT_EQ(dialer.dialed.size(), 1u);
  EXPECT_EQ(dialer.dialed[0].target.psm, 0x1001);
  // Waits for either report so that a failure ends the wait as well as a success.
  ASSERT_TRUE(TurnUntil([&] { return !listeners.opened.empty() || !listeners.ended.empty(); }));
  EXPECT_EQ(listeners.opened, std::vector<driver::ChannelId>{id});
  EXPECT_TRUE(listeners.ended.empty());
}

TEST_F(BluezRadioTest, APairingTheRemoteDeviceBeganEndsWhenTheDaemonReportsItPaired) {
  AgentAnswers agent;
  // The agent's question reaches the core as PinRequested only on the next clock turn.
  radio.agent_questions().TypingAsked(kPhone, agent.Typed());
  EXPECT_EQ(listeners.pins_requested, 0);  // the core hears it after the question returned
  Advance(0);
  EXPECT_EQ(listeners.pins_requested, 1);

  // The first answer goes to the agent; the second finds no question left and is dropped.
  radio.AnswerPin(kPhone, "1234");
  radio.AnswerPin(kPhone, "5678");  // nothing asks any more
  EXPECT_EQ(agent.typed, (std::vector<std::optional<std::string>>{"1234"}));
  // Just short of kRemotePairingMs the pairing is still open; the daemon's paired report then ends
  // it with success, and the timer that follows reports nothing more.
  Advance(kRemotePairingMs - 1);
  EXPECT_TRUE(listeners.pairings.empty());
  adapter.ReportPaired({kPhone, 0, "Handy"});
  ASSERT_EQ(listeners.pairings.size(), 1u);
  EXPECT_EQ(listeners.pairings[0].status, driver::kHciSuccess);
  EXPECT_EQ(listeners.pairings[0].key, driver::LinkKey{});
  EXPECT_EQ(listeners.pairings[0].name, "Handy");
  Advance(kRemotePairingMs);
  EXPECT_EQ(listeners.pairings.size(), 1u);
}

struct RemotePairingCase {
  const char* name;
  std::optional<std::string> pin;
  driver::VirtualMs wait;
  std::uint8_t status;
};

class BluezRadioRemotePairingTest : public BluezRadioTest,
                                    public ::testing::WithParamInterface<RemotePairingCase> {};

// Refusing ends the pairing at once with PIN missing; a PIN the daemon never reports as paired
// fails authentication when kRemotePairingMs has passed.
TEST_P(BluezRadioRemotePairingTest, APairingTheDaemonNeverReportsFails) {
  AgentAnswers agent;
  radio.agent_questions().TypingAsked(kPhone, agent.Typed());
  Advance(0);
  radio.AnswerPin(kPhone, GetParam().pin);
  EXPECT_EQ(agent.typed, std::vector<std::optional<std::string>>{GetParam().pin});
  EXPECT_TRUE(listeners.pairings.empty());
  Advance(GetParam().wait);
  ASSERT_EQ(listeners.pairings.size(), 1u);
  EXPECT_EQ(listeners.pairings[0].status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BluezRadioRemotePairingTest,
    ::testing::Values(RemotePairingCase{"Refused", std::nullopt, 0, driver::kHciPinMissing},
                      RemotePairingCase{"NeverPaired", "1234", kRemotePairingMs, driver::kHciAuthenticationFailure}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezRadioTest, ANewQuestionAboutTheSameDeviceRefusesTheOneBefore) {
  AgentAnswers first;
  AgentAnswers second;
  // A second question about the same device refuses the first at once, with nullopt, and the next
  // answer goes to the second.
  radio.agent_questions().TypingAsked(kPhone, first.Typed());
  radio.agent_questions().TypingAsked(kPhone, second.Typed());
  EXPECT_EQ(first.typed, std::vector<std::optional<std::string>>{std::nullopt});
  Advance(0);
  radio.AnswerPin(kPhone, "1234");
  EXPECT_EQ(second.typed, std::vector<std::optional<std::string>>{"1234"});
}

TEST_F(BluezRadioTest, ConnectionsToOwnServicesAreTheCoresIncomingChannels) {
  AgentAnswers agent;
  // With no services offered, a connection question is refused at once.
  radio.agent_questions().ConnectionAsked(kPhone, std::string(kSerialPortUuid), agent.Verdict());
  EXPECT_EQ(agent.verdicts, std::vector<bool>{false});  // no own services offered yet

  OfferSerialPort();
  // The OBEX class 0x110A is not among our services, so it is refused as well.
  radio.agent_questions().ConnectionAsked(kPhone, "0000110a-0000-1000-8000-00805f9b34fb", agent.Verdict());
  EXPECT_EQ(agent.verdicts, (std::vector<bool>{false, false}));  // not a service of ours
  // Known services become incoming channels on the next clock turn, one per question with distinct
  // ids, the offered target reported as local.
  radio.agent_questions().ConnectionAsked(kPhone, std::string(kSerialPortUuid), agent.Verdict());
  radio.agent_questions().ConnectionAsked(kPrinter, std::string(kSerialPortUuid), agent.Verdict());
  EXPECT_TRUE(listeners.incoming.empty());
  Advance(0);
  ASSERT_EQ(listeners.incoming.size(), 2u);
  EXPECT_EQ(listeners.incoming[0].address, kPhone);
  EXPECT_EQ(listeners.incoming[0].local.psm, driver::kRfcommPsm);
  EXPECT_EQ(listeners.incoming[0].local.scn, 5);
  EXPECT_NE(listeners.incoming[0].id, listeners.incoming[1].id);

  // Accepting lets the daemon's connection in and closing refuses it; the verdicts follow the
  // order of the calls.
  radio.AcceptChannel(listeners.incoming[0].id);
  radio.CloseChannel(listeners.incoming[1].id);
  EXPECT_EQ(agent.verdicts, (std::vector<bool>{false, false, true, false}));
  // The daemon then hands the connection it was let go on with to our server profile: that is the
  // channel the core let in, open at once, and no second question.
  UniqueFd remote = profiles.HandOver(profiles.Find(driver::UuidFrom16(kSerialPortService), true), kPhone);
  ASSERT_TRUE(remote.valid());
  EXPECT_EQ(listeners.opened, std::vector<driver::ChannelId>{listeners.incoming[0].id});
  EXPECT_EQ(listeners.incoming.size(), 2u);
  EXPECT_TRUE(listeners.ended.empty());
  Advance(kHandOverMs);
  EXPECT_TRUE(listeners.ended.empty());  // open channels have no time limit
}

// Accepted but never handed over, the channel ends as closed exactly when kHandOverMs has passed.
TEST_F(BluezRadioTest, AConnectionLetInThatTheDaemonNeverHandsOverEndsAsClosed) {
  OfferSerialPort();
  AgentAnswers agent;
  radio.agent_questions().ConnectionAsked(kPhone, std::string(kSerialPortUuid), agent.Verdict());
  Advance(0);
  ASSERT_EQ(listeners.incoming.size(), 1u);
  radio.AcceptChannel(listeners.incoming[0].id);
  EXPECT_EQ(agent.verdicts, std::vector<bool>{true});
  Advance(kHandOverMs - 1);
  EXPECT_TRUE(listeners.ended.empty());
  Advance(1);
  ASSERT_EQ(listeners.ended.size(), 1u);
  EXPECT_EQ(listeners.ended[0].id, listeners.incoming[0].id);
  EXPECT_EQ(listeners.ended[0].how, driver::ChannelEnd::kClosed);
}

TEST_F(BluezRadioTest, TheDaemonCancellingEndsWhatTheCoreWasAsked) {
  OfferSerialPort();
  AgentAnswers agent;
  radio.agent_questions().TypingAsked(kPhone, agent.Typed());
  radio.agent_questions().ConnectionAsked(kPrinter, std::string(kSerialPortUuid), agent.Verdict());
  Advance(0);
  // The daemon withdrawing its questions ends a pending PIN question as PIN missing and a pending
  // connection as a closed channel, on the next clock turn.
  radio.agent_questions().QuestionsCancelled();
  Advance(0);
  ASSERT_EQ(listeners.pairings.size(), 1u);
  EXPECT_EQ(listeners.pairings[0].status, driver::kHciPinMissing);
  ASSERT_EQ(listeners.ended.size(), 1u);
  EXPECT_EQ(listeners.ended[0].id, listeners.incoming[0].id);
  EXPECT_EQ(listeners.ended[0].how, driver::ChannelEnd::kClosed);
  // The core's late answers go nowhere.
  radio.AnswerPin(kPhone, "1234");
  radio.AcceptChannel(listeners.incoming[0].id);
  EXPECT_TRUE(agent.typed.empty());
  EXPECT_TRUE(agent.verdicts.empty());
}

TEST_F(BluezRadioTest, TheDaemonsPairingsAreMirroredAndOnesTheProgramDeletedLeaveTheDaemon) {
  driver::testing::FakeLinkKeys keys;
  const driver::LinkKey earlier = {7, 7, 7};
  // A key the store already holds for a paired device is kept, not overwritten.
  keys.keys[kPrinter] = earlier;  // paired through the core before: kept as it is
  adapter.devices[kPhone] = {kPhone, 0, "Handy", true};
  adapter.devices[kPrinter] = {kPrinter, 0, "Drucker", true};
  const driver::BD_ADDR stranger = {1, 2, 3, 4, 5, 6};
  adapter.devices[stranger] = {stranger, 0, "Fremd", false};
  // Paired devices are filed with a default-constructed key and their name; the unpaired stranger
  // is left out.
  radio.MirrorPairingsInto(keys);
  EXPECT_EQ(keys.keys, (std::map<driver::BD_ADDR, driver::LinkKey>{{kPhone, {}}, {kPrinter, earlier}}));
  EXPECT_EQ(keys.names[kPhone], "Handy");

  // A device reported paired later is filed straight away.
  adapter.ReportPaired({stranger, 0, "Fremd"});
  EXPECT_EQ(keys.keys.at(stranger), driver::LinkKey{});
  EXPECT_EQ(keys.names[stranger], "Fremd");

  // The program deletes two pairings; the mirror looks once a second.
  keys.keys.erase(kPhone);
  keys.keys.erase(stranger);
  Advance(kPairingLookMs - 1);
  EXPECT_TRUE(adapter.removed.empty());
  Advance(1);
  EXPECT_EQ(adapter.removed, (std::vector<driver::BD_ADDR>{stranger, kPhone}));
  // Ten more looks remove nothing further.
  Advance(10 * kPairingLookMs);
  EXPECT_EQ(adapter.removed.size(), 2u);
}

TEST_F(BluezRadioTest, APairingIsUnmirroredOnlyWhenItsKeyIsKnownToBeGone) {
  driver::testing::FakeLinkKeys keys;
  adapter.devices[kPhone] = {kPhone, 0, "Handy", true};
  radio.MirrorPairingsInto(keys);
  // A locked or damaged registry, for a while: nothing is known deleted, nothing overwritten.
  keys.unreadable = true;
  adapter.ReportPaired({kPrinter, 0, "Drucker"});
  Advance(5 * kPairingLookMs);
  EXPECT_TRUE(adapter.removed.empty());
  keys.unreadable = false;
  // The printer, paired while the store was unreadable, is not filed at once but on a later look.
  EXPECT_EQ(keys.keys.count(kPrinter), 0u);
  Advance(5 * kPairingLookMs);
  EXPECT_TRUE(adapter.removed.empty());
  EXPECT_EQ(keys.names.at(kPrinter), "Drucker");  // filed once the store answered
  // Once the store answers again, a key deleted from it does lead to removal from the daemon.
  keys.keys.erase(kPhone);
  Advance(kPairingLookMs);
  EXPECT_EQ(adapter.removed, std::vector<driver::BD_ADDR>{kPhone});
}

TEST_F(BluezRadioTest, APairingRemovedInTheDaemonLeavesTheDriversKeys) {
  driver::testing::FakeLinkKeys keys;
  adapter.devices[kPhone] = {kPhone, 0, "Handy", true};
  adapter.devices[kPrinter] = {kPrinter, 0, "Drucker", true};
  radio.MirrorPairingsInto(keys);
  ASSERT_EQ(keys.keys.size(), 2u);

  // Another tool removes the phone from the daemon: its key is gone after the mirror's next looks,
  // its name stays, as after a deletion on the paired devices page.
  adapter.Forget(kPhone);
  PassLooks(2);
  EXPECT_EQ(keys.keys.count(kPhone), 0u);
  EXPECT_EQ(keys.names.at(kPhone), "Handy");
  EXPECT_EQ(keys.keys.count(kPrinter), 1u);
  EXPECT_TRUE(adapter.removed.empty());

  // A registry that cannot be written now keeps the key until it can.
  keys.unreadable = true;
  adapter.Forget(kPrinter);
  PassLooks(5);
  keys.unreadable = false;
  EXPECT_EQ(keys.keys.count(kPrinter), 1u);
  PassLooks(1);
  EXPECT_EQ(keys.keys.count(kPrinter), 0u);
}

TEST_F(BluezRadioTest, PairingsStayWhenTheAdapterOrTheDaemonGoesAway) {
  driver::testing::FakeLinkKeys keys;
  adapter.devices[kPhone] = {kPhone, 0, "Handy", true};
  adapter.devices[kPrinter] = {kPrinter, 0, "Drucker", true};
  radio.MirrorPairingsInto(keys);

  // Unplugged: the daemon forgets the adapter's devices first, then the adapter.
  adapter.Unplug();
  PassLooks(5);
  EXPECT_EQ(keys.keys.size(), 2u);

  // A daemon that restarts forgets the devices and reports them paired again soon after.
  adapter.facts = AdapterFacts{};
  adapter.ReportPaired({kPhone, 0, "Handy"});
  adapter.Forget(kPhone);
  adapter.ReportPaired({kPhone, 0, "Handy"});
  PassLooks(5);
  EXPECT_EQ(keys.keys.size(), 2u);
}

TEST_F(BluezRadioTest, TheAdaptersSettingsAreTheDaemonsAdapters) {
  // Name and access settings go straight to the daemon's adapter.
  radio.SetLocalName("Büro");
  radio.SetAccess(false, true);
  EXPECT_EQ(adapter.aliases, std::vector<std::string>{"Büro"});
  EXPECT_EQ(adapter.access, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(BluezRadioTest, ResetDropsEverythingRunningWithoutAnswers) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.StartInquiry(5000);
  radio.RequestName(kPhone);
  radio.QueryServices(kPhone);
  radio.Pair(kPhone);
  // The request is given positionally: address, target, then three flags, all false.
  radio.OpenChannel({kPhone, {driver::kRfcommPsm, 1, {}}, false, false, false});
  OfferSerialPort();
  AgentAnswers agent;
  radio.agent_questions().TypingAsked(kPrinter, agent.Typed());
  radio.agent_questions().ConnectionAsked(kPrinter, std::string(kSerialPortUuid), agent.Verdict());
  // Reset refuses the agent's questions, stops discovery, closes the transport and drops every
  // timer and pending report, so nothing reaches the core afterwards.
  radio.Reset();
  // The daemon's questions are refused: nobody is left to answer them.
  EXPECT_EQ(agent.typed, std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_EQ(agent.verdicts, std::vector<bool>{false});
  EXPECT_FALSE(adapter.discovering);
  EXPECT_FALSE(transports.is_open());
  Advance(10000);
  EXPECT_EQ(listeners.inquiries_ended, 0);
  EXPECT_TRUE(listeners.names.empty());
  EXPECT_TRUE(listeners.answers.empty());
  EXPECT_TRUE(listeners.pairings.empty());
  EXPECT_TRUE(listeners.ended.empty());
  EXPECT_EQ(listeners.pins_requested, 0);
  EXPECT_TRUE(listeners.incoming.empty());
}

}  // namespace
}  // namespace vornik::bluez
