#include "bluez/bluez_radio.h"

#include <gtest/gtest.h>

#include <deque>

#include "bluez/device_records.h"
#include "bluez/fake_adapter_client.h"
#include "bluez/fake_profile_client.h"
#include "bluez/piecewise_sdp_server.h"
#include "driver/virtual_clock.h"
#include "driver/driver_messages.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Name {
  driver::BD_ADDR address;
  std::uint8_t status;
  std::string name;
};

class Listeners final : public driver::DiscoveryListener,
                        public driver::ServiceListener,
                        public driver::PairingListener,
                        public driver::ChannelListener {
 public:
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

  void ChannelOpened(driver::ChannelId id, const driver::LinkQuality& /*link*/) override { opened.push_back(id); }
  void ChannelEnded(driver::ChannelId id, driver::ChannelEnd how, std::uint16_t status) override {
    ended.push_back({id, how, status});
  }
  void Received(driver::ChannelId /*id*/, std::span<const std::uint8_t> /*bytes*/) override {}
  void Sent(driver::ChannelId /*id*/, std::size_t /*count*/) override {}
  void IncomingChannel(driver::ChannelId /*id*/, const driver::BD_ADDR& /*address*/,
                       const driver::ChannelTarget& /*local*/) override {}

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
};

// SDP connections whose far end the test moves: it opens them, hands over the server's answers
// one at a time, or breaks them.
class ScriptedTransports final : public SdpTransportFactory {
 public:
  class Transport final : public SdpTransport {
   public:
    explicit Transport(ScriptedTransports& owner) : owner_(owner) {}
    ~Transport() override { owner_.open_ = nullptr; }
    void Send(std::span<const std::uint8_t> pdu) override { owner_.sent.emplace_back(pdu.begin(), pdu.end()); }

   private:
    ScriptedTransports& owner_;
  };

  std::unique_ptr<SdpTransport> Open(const driver::BD_ADDR& address, SdpTransportListener& listener) override {
    opened_to.push_back(address);
    listener_ = &listener;
    auto transport = std::make_unique<Transport>(*this);
    open_ = transport.get();
    return transport;
  }

  bool is_open() const { return open_ != nullptr; }
  SdpTransportListener& far_end() { return *listener_; }

  std::vector<driver::BD_ADDR> opened_to;
  std::deque<Bytes> sent;

 private:
  SdpTransportListener* listener_ = nullptr;
  Transport* open_ = nullptr;
};

constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
constexpr driver::BD_ADDR kPrinter = {0x8C, 0x11, 0x4A, 0xE0, 0x20, 0x00};

class BluezRadioTest : public ::testing::Test {
 protected:
  BluezRadioTest() {
    radio.Attach(static_cast<driver::DiscoveryListener&>(listeners));
    radio.Attach(static_cast<driver::ServiceListener&>(listeners));
    radio.Attach(static_cast<driver::PairingListener&>(listeners));
    radio.Attach(static_cast<driver::ChannelListener&>(listeners));
  }

  void Advance(driver::VirtualMs by) { clock.AdvanceTo(clock.now() + by); }

  driver::VirtualClock clock;
  FakeAdapterClient adapter;
  ScriptedTransports transports;
  FakeProfileClient profiles;
  Listeners listeners;
  BluezRadio radio{clock, adapter, transports, profiles};
};

TEST_F(BluezRadioTest, LocalFactsComeFromTheDaemonsAdapter) {
  adapter.facts->address = kPhone;
  EXPECT_EQ(radio.Local().address, kPhone);
  EXPECT_EQ(radio.Local().revision, "BlueZ");
  EXPECT_EQ(radio.Local().features, (std::array<std::uint8_t, 8>{}));
  adapter.facts.reset();
  EXPECT_EQ(radio.Local().address, driver::BD_ADDR{});
}

TEST_F(BluezRadioTest, AnInquiryFindsEachDeviceOnceAndEndsAfterItsLength) {
  adapter.Hear({kPrinter, 0x040680, "Drucker"});  // heard before the inquiry: not found by it
  radio.StartInquiry(5000);
  EXPECT_TRUE(adapter.discovering);
  adapter.Hear({kPhone, 0x5A020C, "Handy"});
  adapter.Hear({kPhone, 0x5A020C, "Handy"});
  adapter.Hear({kPrinter, 0x040680, "Drucker"});
  ASSERT_EQ(listeners.found.size(), 2u);
  EXPECT_EQ(listeners.found[0].address, kPhone);
  EXPECT_EQ(listeners.found[0].class_of_device, (std::array<std::uint8_t, 3>{0x0C, 0x02, 0x5A}));
  EXPECT_EQ(listeners.found[0].page_scan_repetition_mode, 1);
  EXPECT_EQ(listeners.found[1].address, kPrinter);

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
  Advance(10000);
  EXPECT_EQ(listeners.inquiries_ended, 0);
  adapter.Hear({kPhone, 0, std::nullopt});
  EXPECT_TRUE(listeners.found.empty());
}

TEST_F(BluezRadioTest, NamesComeFromTheDaemonAfterTheRequestReturned) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy von Anna"};
  adapter.devices[kPrinter] = {kPrinter, 0, std::nullopt};
  radio.RequestName(kPhone);
  radio.RequestName(kPrinter);
  EXPECT_TRUE(listeners.names.empty());
  Advance(0);
  ASSERT_EQ(listeners.names.size(), 2u);
  EXPECT_EQ(listeners.names[0].status, driver::kHciSuccess);
  EXPECT_EQ(listeners.names[0].name, "Handy von Anna");
  EXPECT_EQ(listeners.names[1].address, kPrinter);
  EXPECT_EQ(listeners.names[1].status, driver::kHciPageTimeout);
  EXPECT_EQ(listeners.names[1].name, "");
}

TEST_F(BluezRadioTest, AServiceQueryReadsTheRecordsOverTheTransport) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.QueryServices(kPhone);
  ASSERT_EQ(transports.opened_to, std::vector<driver::BD_ADDR>{kPhone});
  EXPECT_TRUE(transports.sent.empty());  // nothing before the connection stands

  transports.far_end().TransportOpen();
  PiecewiseServer server(FiveDeviceRecords(), 200);
  while (listeners.answers.empty()) {
    ASSERT_EQ(transports.sent.size(), 1u);
    const Bytes request = transports.sent.front();
    transports.sent.pop_front();
    transports.far_end().TransportReceived(server.Answer(request));
  }
  EXPECT_EQ(server.answers(), 2);
  const auto& [address, answer] = listeners.answers[0];
  EXPECT_EQ(address, kPhone);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.name, "Handy");
  ASSERT_EQ(answer.services.size(), 5u);
  EXPECT_EQ(answer.services[1].type, driver::kServiceTypeObexPush);

  EXPECT_TRUE(transports.is_open());  // closed once the call that ended the query has returned
  Advance(0);
  EXPECT_FALSE(transports.is_open());
}

TEST_F(BluezRadioTest, FailedQueriesEndWithTheirStatus) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.QueryServices(kPhone);
  transports.far_end().TransportFailed(driver::kHciPageTimeout);
  ASSERT_EQ(listeners.answers.size(), 1u);
  EXPECT_EQ(listeners.answers[0].second.status, driver::kHciPageTimeout);
  EXPECT_FALSE(listeners.answers[0].second.name.has_value());  // the device never answered

  // A device that answers, but not with SDP, still has its name reported.
  Advance(0);
  radio.QueryServices(kPhone);
  transports.far_end().TransportOpen();
  transports.far_end().TransportReceived(Bytes{0x00, 0x01});
  ASSERT_EQ(listeners.answers.size(), 2u);
  EXPECT_EQ(listeners.answers[1].second.status, kSdpStatusMalformedAnswer);
  EXPECT_EQ(listeners.answers[1].second.name, "Handy");
  EXPECT_TRUE(listeners.answers[1].second.services.empty());
}

struct PairingCase {
  const char* name;
  PairingOutcome outcome;
  std::uint8_t status;
};

class BluezRadioPairingTest : public BluezRadioTest, public ::testing::WithParamInterface<PairingCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BluezRadioPairingTest,
    ::testing::Values(PairingCase{"Paired", PairingOutcome::kPaired, driver::kHciSuccess},
                      PairingCase{"Rejected", PairingOutcome::kRejected, driver::kHciAuthenticationFailure},
                      PairingCase{"DeviceGone", PairingOutcome::kFailed, driver::kHciPageTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezRadioTest, AChannelThatMustBeAuthenticatedPairsThroughTheDaemonFirst) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  driver::ChannelRequest secure{.address = kPhone, .target = {driver::kRfcommPsm, 2, {}}, .authenticate = true};
  adapter.pairing_outcome = PairingOutcome::kRejected;
  const driver::ChannelId refused = radio.OpenChannel(secure);
  Advance(0);
  ASSERT_EQ(listeners.pairings.size(), 1u);
  EXPECT_EQ(listeners.pairings[0].status, driver::kHciAuthenticationFailure);
  ASSERT_EQ(listeners.ended.size(), 1u);
  EXPECT_EQ(listeners.ended[0].id, refused);
  EXPECT_EQ(listeners.ended[0].status, driver::kHciAuthenticationFailure);
  EXPECT_TRUE(profiles.connections.empty());

  adapter.pairing_outcome = PairingOutcome::kPaired;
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
  radio.OfferServices(std::vector{com8});
  ASSERT_NE(profiles.Find(driver::UuidFrom16(0x1101), true), 0u);
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  const driver::ChannelId id = radio.OpenChannel({.address = kPhone, .target = {driver::kRfcommPsm, 2, {}}});
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  ASSERT_EQ(listeners.opened, std::vector<driver::ChannelId>{id});
  adapter.Forget(kPhone);
  ASSERT_EQ(listeners.ended.size(), 1u);
  EXPECT_EQ(listeners.ended[0].how, driver::ChannelEnd::kLinkLost);
  radio.OfferServices({});
  EXPECT_TRUE(profiles.registered.size() == 1u && profiles.Find(driver::UuidFrom16(0x1101), true) == 0u);
}

TEST_F(BluezRadioTest, ResetDropsEverythingRunningWithoutAnswers) {
  adapter.devices[kPhone] = {kPhone, 0, "Handy"};
  radio.StartInquiry(5000);
  radio.RequestName(kPhone);
  radio.QueryServices(kPhone);
  radio.Pair(kPhone);
  radio.OpenChannel({kPhone, {driver::kRfcommPsm, 1, {}}, false, false, false});
  radio.Reset();
  EXPECT_FALSE(adapter.discovering);
  EXPECT_FALSE(transports.is_open());
  Advance(10000);
  EXPECT_EQ(listeners.inquiries_ended, 0);
  EXPECT_TRUE(listeners.names.empty());
  EXPECT_TRUE(listeners.answers.empty());
  EXPECT_TRUE(listeners.pairings.empty());
  EXPECT_TRUE(listeners.ended.empty());
}

}  // namespace
}  // namespace vornik::bluez
