// Pairing through the radio with our agent, against the mocked daemon: the core's PIN request
// is the daemon's question to our agent, the program's answer decides the daemon's pairing; the
// daemon's pairings appear in the registry where the program reads them.
#include <gtest/gtest.h>


#include "bluez/bluez_agent.h"
#include "bluez/bluez_bus.h"
#include "bluez/bluez_radio.h"
#include "bluez/dbus_adapter_client.h"
#include "bluez/fake_profile_client.h"
#include "bluez/mock_daemon_test.h"
#include "driver/driver_messages.h"
#include "driver/registry_link_keys.h"
#include "platform/temp_root.h"

namespace vornik::bluez {
namespace {

// Records the PIN requests and pairing ends the radio reports to the core, in arrival order, so a
// test can wait on them through RunUntil; authorization requests are ignored because no channel is
// opened in these tests.
class PairingRecord final : public driver::PairingListener {
 public:
  void PinRequested(const driver::BD_ADDR& address) override { pins_requested.push_back(address); }
  void PairingEnded(const driver::BD_ADDR& address, std::uint8_t status, const driver::LinkKey& key,
                    const std::string& name) override {
    ended.push_back({address, status, key, name});
  }
  void AuthorizationRequested(const driver::BD_ADDR& /*address*/, std::uint16_t /*id*/) override {}

  // One pairing result as the core heard it: the device, the HCI status, the key handed over and
  // the device's name.
  struct End {
    driver::BD_ADDR address;
    std::uint8_t status;
    driver::LinkKey key;
    std::string name;
  };
  std::vector<driver::BD_ADDR> pins_requested;
  std::vector<End> ended;
};

// No service query runs in these tests.
class NoSdp final : public SdpTransportFactory {
 public:
  // Any call here fails the test without aborting it and gives the radio no transport.
  std::unique_ptr<SdpTransport> Open(const driver::BD_ADDR& /*address*/, SdpTransportListener& /*listener*/) override {
    ADD_FAILURE() << "no service query was asked for";
    return nullptr;
  }
};

// Bytes are stored least significant first, so the trailing text reads the array backwards.
constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // 00:0A:3A:12:34:56

// One row of the PIN test: what the program types (nullopt for a refusal) and the status the core
// must then hear.
struct PinCase {
  const char* name;
  std::optional<std::string> typed;
  std::uint8_t status;
};

// Builds the adapter client, radio and agent on the mock daemon's bus. The radio must exist before
// the agent, which is handed the radio's agent_questions, and the pairing listener is attached
// before any pairing starts.
class BluezPairingTest : public MockDaemonTest {
 protected:
  void SetUp() override {
    MockDaemonTest::SetUp();
    // Stops when the base fixture's setup failed fatally, since everything below needs its bus and
    // daemon.
    if (HasFatalFailure()) return;
    // The returned string is what the daemon_ calls below take to name the phone.
    phone_ = AddAdapterWithPhone();
    adapter_ = std::make_unique<DbusAdapterClient>(bus_->connection(), "");
    radio_ = std::make_unique<BluezRadio>(clock_, *adapter_, sdp_, profiles_);
    radio_->Attach(pairing_);
    // The agent asks this predicate whether a device path belongs to a device the adapter client
    // knows.
    agent_ = std::make_unique<BluezAgent>(bus_->connection(), radio_->agent_questions(),
                                          [this](const std::string& path) { return adapter_->DeviceAt(path).has_value(); });
    // The agent registers over the bus asynchronously; until the daemon has it, a PIN question
    // would find no agent.
    ASSERT_TRUE(RunUntil([&] { return agent_->registered(); }));
  }

  // Runs the bus and the core's clock, as the driver's loop does, until `done` holds.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    // Each pass runs the timers due at the clock's present time, so reports the radio defers until
    // its call returns reach the listener as they do in the driver's loop.
    return MockDaemonTest::RunUntil([&] {
      clock_.AdvanceTo(clock_.now());
      return done();
    });
  }

  std::string phone_;
  driver::VirtualClock clock_;
  NoSdp sdp_;
  FakeProfileClient profiles_;  // no channels in these tests
  PairingRecord pairing_;
  std::unique_ptr<DbusAdapterClient> adapter_;
  std::unique_ptr<BluezRadio> radio_;
  std::unique_ptr<BluezAgent> agent_;
};

class BluezPinTest : public BluezPairingTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(BluezPinTest, ThePinTypedInTheProgramDecidesTheDaemonsPairing) {
  // The daemon's phone accepts only "0000"; Pair makes the daemon ask our agent, which reaches the
  // core as PinRequested while nothing has ended yet.
  daemon_.SetDevicePin(phone_, "0000");
  radio_->Pair(kPhone);
  ASSERT_TRUE(RunUntil([&] { return !pairing_.pins_requested.empty(); }));
  EXPECT_EQ(pairing_.pins_requested, std::vector<driver::BD_ADDR>{kPhone});
  EXPECT_TRUE(pairing_.ended.empty());

  // The typed text goes back through the agent; the daemon's verdict comes back as the pairing's
  // HCI status.
  radio_->AnswerPin(kPhone, GetParam().typed);
  ASSERT_TRUE(RunUntil([&] { return !pairing_.ended.empty(); }));
  EXPECT_EQ(pairing_.ended[0].address, kPhone);
  EXPECT_EQ(pairing_.ended[0].status, GetParam().status);
  // The link key stays in the daemon, so the core is handed a default-constructed key.
  EXPECT_EQ(pairing_.ended[0].key, driver::LinkKey{});
  EXPECT_EQ(pairing_.ended[0].name, "Handy");
  // The daemon's own Paired property must agree with the status the core heard.
  EXPECT_EQ(daemon_.Property(phone_, "org.bluez.Device1", "Paired").get<bool>(),
            GetParam().status == driver::kHciSuccess);
}

// The phone's PIN pairs, another PIN fails authentication, and no answer reports the PIN missing;
// the lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(
    Pins, BluezPinTest,
    ::testing::Values(PinCase{"TheDevicesPin", "0000", driver::kHciSuccess},
                      PinCase{"AnotherPin", "1234", driver::kHciAuthenticationFailure},
                      PinCase{"Refused", std::nullopt, driver::kHciPinMissing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezPairingTest, TheDaemonsPairingsAreWhereTheProgramReadsThemAndDeletedOnesLeaveTheDaemon) {
  TempRoot root;
  Registry registry(root.path(), RegText::kUtf8);
  constexpr driver::BD_ADDR kHci0 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x00};  // 00:01:02:03:04:05
  // The store files keys under the local adapter's address, kHci0, stored least significant byte
  // first like the device addresses.
  driver::RegistryLinkKeys keys(registry, /*nt_family=*/true, kHci0);
  // The daemon pairs the phone on its own, without the core; mirroring starts only once the
  // adapter client has seen the phone paired.
  daemon_.PairDevice("hci0", "00:0A:3A:12:34:56");
  ASSERT_TRUE(RunUntil([&] { return adapter_->Device(kPhone)->paired; }));
  // Copies the daemon's paired devices into the registry store and keeps following both sides from
  // here on.
  radio_->MirrorPairingsInto(keys);

  // The adapter's address, then the device's, each written most significant byte first and joined
  // by dashes.
  const std::string key = "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security\\00-01-02-03-04-05\\00-0A-3A-12-34-56";
  ASSERT_EQ(keys.KeyPath(kPhone), key);
  RegKey pairing;
  ASSERT_EQ(pairing.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, key, RegAccess::kAllAccess), kErrorSuccess);
  std::vector<std::uint8_t> link_key;
  ASSERT_EQ(pairing.ReadBinary("LinkKey", &link_key), kErrorSuccess);
  EXPECT_EQ(link_key, std::vector<std::uint8_t>(16, 0));
  std::string name;
  ASSERT_EQ(pairing.ReadString("DeviceName", &name), kErrorSuccess);
  EXPECT_EQ(name, "Handy");

  // A device the daemon pairs later is mirrored when its Paired changes.
  daemon_.AddDevice("hci0", "00:20:E0:4A:11:8C", "Drucker");
  // A device paired after mirroring began is filed through its Paired change, without another
  // MirrorPairingsInto call.
  daemon_.PairDevice("hci0", "00:20:E0:4A:11:8C");
  constexpr driver::BD_ADDR kPrinter = {0x8C, 0x11, 0x4A, 0xE0, 0x20, 0x00};
  ASSERT_TRUE(RunUntil([&] { return keys.HasLinkKey(kPrinter); }));

  // The program deletes the phone's pairing as its paired devices page does: the daemon forgets
  // the phone; the printer stays.
  ASSERT_EQ(pairing.DeleteValue("LinkKey"), kErrorSuccess);
  // The mirror notices deleted keys only on its periodic look, so the clock jumps one look ahead
  // before the test waits for the daemon to drop the phone.
  clock_.AdvanceTo(clock_.now() + kPairingLookMs);
  ASSERT_TRUE(RunUntil([&] { return !adapter_->Device(kPhone).has_value(); }));
  // Only the deleted pairing leaves: the printer stays in the daemon and in the store.
  EXPECT_TRUE(adapter_->Device(kPrinter).has_value());
  EXPECT_TRUE(keys.HasLinkKey(kPrinter));
}

TEST_F(BluezPairingTest, APairingRemovedWithAnotherToolLeavesWhereTheProgramReadsThem) {
  TempRoot root;
  Registry registry(root.path(), RegText::kUtf8);
  constexpr driver::BD_ADDR kHci0 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x00};  // 00:01:02:03:04:05
  driver::RegistryLinkKeys keys(registry, /*nt_family=*/true, kHci0);
  daemon_.PairDevice("hci0", "00:0A:3A:12:34:56");
  // Checks that the device is present before reading paired, since Device returns an optional that
  // is empty until the daemon reports the phone.
  ASSERT_TRUE(RunUntil([&] { return adapter_->Device(kPhone) && adapter_->Device(kPhone)->paired; }));
  radio_->MirrorPairingsInto(keys);
  ASSERT_TRUE(keys.HasLinkKey(kPhone));

  // As "bluetoothctl remove 00:0A:3A:12:34:56" does it.
  daemon_.RemoveDevice("/org/bluez/hci0", phone_);
  ASSERT_TRUE(RunUntil([&] { return !adapter_->Device(kPhone).has_value(); }));
  // The key leaves the store only on a later look of the mirror, not when the device vanishes; the
  // test lets two looks pass.
  for (int look = 0; look < 2; ++look) clock_.AdvanceTo(clock_.now() + kPairingLookMs);
  // The link key is known absent while the DeviceName value stays under the key path, as after a
  // deletion in the program.
  EXPECT_EQ(keys.LinkKeyPresence(kPhone), driver::KeyPresence::kAbsent);
  RegKey pairing;
  ASSERT_EQ(pairing.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, keys.KeyPath(kPhone)), kErrorSuccess);
  std::string name;
  ASSERT_EQ(pairing.ReadString("DeviceName", &name), kErrorSuccess);
  EXPECT_EQ(name, "Handy");
}

}  // namespace
}  // namespace vornik::bluez
