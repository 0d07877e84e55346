/*
 * Tests DbusAdapterClient against the mock BlueZ daemon that MockDaemonTest runs on a bus. Each
 * test builds the daemon's adapters and devices, makes a client on the fixture's bus connection,
 * and uses RunUntil to wait until the client's cached Facts and Device records, or the
 * RecordingObserver's logs, catch up with the daemon's signals. The tests cover choosing an
 * adapter, discovery with a transport filter, devices appearing and vanishing, pairing, alias and
 * access settings, and the daemon stopping, restarting or being replaced. A derived fixture opens
 * a second connection to send forged signals, and a parameterised suite covers each access
 * combination.
 */
#include "bluez/dbus_adapter_client.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "bluez/bluez_bus.h"
#include "bluez/daemon_owner_watch.h"
#include "bluez/mock_daemon_test.h"

namespace vornik::bluez {
namespace {

// Keeps every callback in arrival order, one vector per callback, so a test can compare a whole
// sequence such as {true, false} instead of only the latest value.
class RecordingObserver final : public AdapterObserver {
 public:
  void DeviceSeen(const BluezDevice& device) override { seen.push_back(device); }
  void DeviceRemoved(const driver::BD_ADDR& address) override { removed.push_back(address); }
  void DiscoveringChanged(bool discovering) override { discovering_changes.push_back(discovering); }
  // Only the address is kept, because the tests compare pairings against the BD_ADDR constants.
  void DevicePaired(const BluezDevice& device) override { paired.push_back(device.address); }
  void AdapterChanged(bool present) override { presence.push_back(present); }

  std::vector<BluezDevice> seen;
  std::vector<driver::BD_ADDR> removed;
  std::vector<bool> discovering_changes;
  std::vector<driver::BD_ADDR> paired;
  std::vector<bool> presence;
};

class DbusAdapterClientTest : public MockDaemonTest {
 protected:
  // An empty adapter name lets the client choose for itself; the first test shows it takes hci0
  // when hci0 and hci1 both exist. The observer is attached only after construction.
  std::unique_ptr<DbusAdapterClient> MakeClient(const std::string& adapter = "") {
    auto client = std::make_unique<DbusAdapterClient>(bus_->connection(), adapter);
    client->SetObserver(observer_);
    return client;
  }

  // As a fixture member it outlives every client made in a test body, since those locals are
  // destroyed before the fixture.
  RecordingObserver observer_;
};

// The bytes are held last octet first, the reverse of the printed form, so each constant must
// match the reversed string the daemon is given.
constexpr driver::BD_ADDR kHci0 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x00};  // 00:01:02:03:04:05
constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // 00:0A:3A:12:34:56

// A client without a name takes the first adapter added, one with "hci1" takes the second, and one
// with an unknown name gets nothing.
TEST_F(DbusAdapterClientTest, TellsTheFactsOfTheChosenAdapter) {
  daemon_.AddAdapter("hci0", "Kolvo");
  daemon_.AddAdapter("hci1", "Zweite");
  const auto first = MakeClient()->Facts();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->address, kHci0);
  EXPECT_EQ(first->alias, "Kolvo");
  EXPECT_EQ(first->device_class, 268u);
  EXPECT_FALSE(first->discovering);
  EXPECT_FALSE(first->discoverable);
  EXPECT_TRUE(first->connectable);

  const auto second = MakeClient("hci1")->Facts();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->alias, "Zweite");
  // An adapter name the daemon lacks yields no facts at all rather than a fallback to another
  // adapter.
  EXPECT_FALSE(MakeClient("hci7")->Facts().has_value());
}

TEST_F(DbusAdapterClientTest, DiscoversOnlyBrEdrDevices) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  auto client = MakeClient();
  std::optional<bool> started;
  client->StartDiscovery([&](bool ok) { started = ok; });
  ASSERT_TRUE(RunUntil([&] { return started.has_value(); }));
  EXPECT_TRUE(*started);
  // Calls keeps the order of calls, so this also requires the filter to be set before
  // StartDiscovery.
  EXPECT_EQ(daemon_.Calls(adapter), (std::vector<std::string>{"SetDiscoveryFilter", "StartDiscovery"}));
  const auto filter = daemon_.Property(adapter, "org.bluez.Adapter1", "DiscoveryFilter")
                          .get<std::map<std::string, sdbus::Variant>>();
  ASSERT_TRUE(filter.contains("Transport"));
  EXPECT_EQ(filter.at("Transport").get<std::string>(), "bredr");
  // Facts shows discovering only after the daemon's property change has come back, and the
  // observer gets exactly one change for that transition.
  ASSERT_TRUE(RunUntil([&] { return client->Facts()->discovering; }));
  EXPECT_EQ(observer_.discovering_changes, std::vector<bool>{true});

  client->StopDiscovery();
  ASSERT_TRUE(RunUntil([&] { return !client->Facts()->discovering; }));
  EXPECT_EQ(observer_.discovering_changes, (std::vector<bool>{true, false}));
}

TEST_F(DbusAdapterClientTest, ReportsDevicesAppearingHeardAgainAndVanishing) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  auto client = MakeClient();
  const std::string phone = daemon_.AddDevice("hci0", "00:0A:3A:12:34:56", "Handy");
  ASSERT_TRUE(RunUntil([&] { return observer_.seen.size() == 1; }));
  EXPECT_EQ(observer_.seen[0].address, kPhone);
  EXPECT_EQ(observer_.seen[0].name, "Handy");

  // A new class alone is no sign of the device; a new signal strength is.
  daemon_.UpdateProperties(phone, "org.bluez.Device1", {{"Class", sdbus::Variant(std::uint32_t{0x5A020C})}});
  // Waiting on the cached class shows the update has been handled before the count of seen devices
  // is checked.
  ASSERT_TRUE(RunUntil([&] { return client->Device(kPhone)->device_class == 0x5A020C; }));
  // The class change updated the cache without a second DeviceSeen.
  EXPECT_EQ(observer_.seen.size(), 1u);
  daemon_.UpdateProperties(phone, "org.bluez.Device1", {{"RSSI", sdbus::Variant(std::int16_t{-60})}});
  // The RSSI change fires DeviceSeen again, and the record it carries still holds the class from
  // the earlier update, so updates are merged into the cached device.
  ASSERT_TRUE(RunUntil([&] { return observer_.seen.size() == 2; }));
  EXPECT_EQ(observer_.seen[1].device_class, 0x5A020Cu);

  daemon_.RemoveDevice(adapter, phone);
  ASSERT_TRUE(RunUntil([&] { return observer_.removed.size() == 1; }));
  EXPECT_EQ(observer_.removed[0], kPhone);
  EXPECT_FALSE(client->Device(kPhone).has_value());
}

// No RunUntil is needed: a device the daemon already had is in the client as soon as the
// constructor returns.
TEST_F(DbusAdapterClientTest, DevicesTheDaemonAlreadyKnewAreKnownAtOnce) {
  AddAdapterWithPhone();
  auto client = MakeClient();
  ASSERT_TRUE(client->Device(kPhone).has_value());
  EXPECT_EQ(client->Device(kPhone)->name, "Handy");
}

// The daemon is absent when the client is made and appears only later, so the client must pick up
// both the daemon and its adapter on its own.
TEST_F(DbusAdapterClientTest, WaitsForAnAdapterAndADaemonThatComeLater) {
  ASSERT_TRUE(daemon_.StopDaemon());
  auto client = MakeClient();
  EXPECT_FALSE(client->Facts().has_value());
  std::optional<bool> started;
  client->StartDiscovery([&](bool ok) { started = ok; });
  // With no adapter the callback runs inside StartDiscovery, with false.
  EXPECT_EQ(started, false);

  ASSERT_TRUE(daemon_.StartDaemon());
  daemon_.AddAdapter("hci0", "Kolvo");
  ASSERT_TRUE(RunUntil([&] { return client->Facts().has_value(); }));
  EXPECT_EQ(client->Facts()->alias, "Kolvo");
}

TEST_F(DbusAdapterClientTest, PairsThroughTheDaemon) {
  const std::string phone = AddAdapterWithPhone();
  auto client = MakeClient();
  std::vector<PairingOutcome> outcomes;
  // For a known device the callback does not run inside Pair; the result comes later through the
  // loop.
  client->Pair(kPhone, [&](PairingOutcome outcome) { outcomes.push_back(outcome); });
  EXPECT_TRUE(outcomes.empty());
  ASSERT_TRUE(RunUntil([&] { return outcomes.size() == 1; }));
  EXPECT_EQ(outcomes[0], PairingOutcome::kPaired);
  EXPECT_TRUE(daemon_.Property(phone, "org.bluez.Device1", "Paired").get<bool>());

  // Paired before counts as paired; an unknown device fails at once.
  client->Pair(kPhone, [&](PairingOutcome outcome) { outcomes.push_back(outcome); });
  ASSERT_TRUE(RunUntil([&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes[1], PairingOutcome::kPaired);
  // An address the daemon does not know fails inside the call, so it is checked without RunUntil.
  client->Pair(driver::BD_ADDR{1, 2, 3, 4, 5, 6}, [&](PairingOutcome outcome) { outcomes.push_back(outcome); });
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[2], PairingOutcome::kFailed);
}

// A device already paired when the client is made shows as paired in Devices() but is never
// reported through DevicePaired; only the later pairing of the phone is.
TEST_F(DbusAdapterClientTest, ReportsPairingsAndForgetsRemovedDevices) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  daemon_.AddDevice("hci0", "00:20:E0:4A:11:8C", "Drucker");
  daemon_.PairDevice("hci0", "00:20:E0:4A:11:8C");  // paired before we came
  auto client = MakeClient();
  const std::vector<BluezDevice> known = client->Devices();
  ASSERT_EQ(known.size(), 1u);
  EXPECT_TRUE(known[0].paired);

  daemon_.AddDevice("hci0", "00:0A:3A:12:34:56", "Handy");
  daemon_.PairDevice("hci0", "00:0A:3A:12:34:56");
  ASSERT_TRUE(RunUntil([&] { return observer_.paired.size() == 1; }));
  EXPECT_EQ(observer_.paired[0], kPhone);
  EXPECT_TRUE(client->Device(kPhone)->paired);

  client->RemoveDevice(kPhone);
  ASSERT_TRUE(RunUntil([&] { return !client->Device(kPhone).has_value(); }));
  EXPECT_EQ(client->Devices().size(), 1u);
  // Removal goes to the adapter object: only RemoveDevice is recorded there, and no discovery
  // calls.
  EXPECT_EQ(daemon_.Calls(adapter), std::vector<std::string>{"RemoveDevice"});
}

TEST_F(DbusAdapterClientTest, ForgetsARemovedAdapterAndADaemonThatLeft) {
  AddAdapterWithPhone();
  auto client = MakeClient();
  ASSERT_TRUE(client->Device(kPhone).has_value());

  ASSERT_TRUE(daemon_.StopDaemon());
  // When the daemon leaves, the client drops the adapter's facts and reports each cached device as
  // removed; here that is only the phone.
  ASSERT_TRUE(RunUntil([&] { return !client->Facts().has_value(); }));
  EXPECT_FALSE(client->Device(kPhone).has_value());
  EXPECT_EQ(observer_.removed, std::vector<driver::BD_ADDR>{kPhone});

  // The daemon comes back with the adapter it had; the adapter is then unplugged.
  ASSERT_TRUE(daemon_.StartDaemon());
  daemon_.AddAdapter("hci0", "Kolvo");
  ASSERT_TRUE(RunUntil([&] { return client->Facts().has_value(); }));
  std::optional<bool> started;
  // Discovery works on the adapter of the restarted daemon, so the client has taken up the new
  // daemon and not only its facts.
  client->StartDiscovery([&](bool ok) { started = ok; });
  ASSERT_TRUE(RunUntil([&] { return started.has_value(); }));
  EXPECT_TRUE(*started);
  daemon_.RemoveAdapter("hci0");
  ASSERT_TRUE(RunUntil([&] { return !client->Facts().has_value(); }));
}

// The client identifies its adapter by Address, not by position or name. Both incarnations of hci1
// get the same address, and after ReplaceDaemon the client keeps to it even though hci0 is now
// listed first.
TEST_F(DbusAdapterClientTest, HoldsOnToTheAdapterItStartedWithThroughARestart) {
  const sdbus::Variant address(std::string("00:1B:DC:0F:4E:27"));
  const std::string first = daemon_.AddAdapter("hci1", "Zweite");
  daemon_.UpdateProperties(first, "org.bluez.Adapter1", {{"Address", address}});
  auto client = MakeClient();
  ASSERT_EQ(client->Facts()->alias, "Zweite");

  // The daemon comes back with another adapter listed first: the driver's keys belong to the one
  // it started with.
  ASSERT_TRUE(daemon_.ReplaceDaemon());
  daemon_.AddAdapter("hci0", "Kolvo");
  const std::string again = daemon_.AddAdapter("hci1", "Zweite");
  daemon_.UpdateProperties(again, "org.bluez.Adapter1", {{"Address", address}});
  daemon_.AddDevice("hci1", "00:0A:3A:12:34:56", "Handy");
  // The phone is added under hci1, so its appearance shows the client has bound to the new
  // daemon's hci1.
  ASSERT_TRUE(RunUntil([&] { return client->Device(kPhone).has_value(); }));
  EXPECT_EQ(client->Facts()->alias, "Zweite");
}

TEST_F(DbusAdapterClientTest, TheLocalNameIsTheAdaptersAlias) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  auto client = MakeClient();
  client->SetAlias("Büro");
  ASSERT_TRUE(RunUntil([&] { return client->Facts()->alias == "Büro"; }));
  EXPECT_EQ(daemon_.Property(adapter, "org.bluez.Adapter1", "Alias").get<std::string>(), "Büro");
  // SetAlias changes only Alias; the adapter's Name is left as it was.
  EXPECT_EQ(daemon_.Property(adapter, "org.bluez.Adapter1", "Name").get<std::string>(), "Kolvo");
}

// The replacement daemon is stopped with SIGSTOP before it can answer, and the loop must keep
// turning. The client's facts stay empty until SIGCONT, and then the late answer is used, with a
// single AdapterChanged(true).
TEST_F(DbusAdapterClientTest, ADaemonSlowToAnswerHoldsUpNothingOnTheBusThread) {
  auto client = MakeClient();  // the daemon running now has no adapter
  std::string new_owner;
  const DaemonOwnerWatch watch(bus_->connection(),
                               [&](const std::string& /*old*/, const std::string& owner) { new_owner = owner; });
  const pid_t quiet = daemon_.ReplaceWithQuietDaemon();
  // The pid must be positive before it is signalled, because kill with zero or a negative pid
  // targets a process group instead of one process.
  ASSERT_GT(quiet, 0);
  ASSERT_EQ(::kill(quiet, SIGSTOP), 0);
  // The client hears of the new daemon and asks for its objects; the loop turns on while the
  // stopped daemon owes the answer.
  ASSERT_TRUE(RunUntil([&] { return !new_owner.empty(); }));
  // While the daemon is stopped the client still has no adapter.
  EXPECT_FALSE(client->Facts().has_value());
  // The answer counts when it comes.
  ASSERT_EQ(::kill(quiet, SIGCONT), 0);
  ASSERT_TRUE(RunUntil([&] { return client->Facts().has_value(); }));
  EXPECT_EQ(client->Facts()->alias, "Langsam");
  EXPECT_EQ(observer_.presence, std::vector<bool>{true});
}

// A switched-off adapter still has facts, with powered false, but no AdapterChanged is sent until
// it is switched on; the on and off transitions then give true and then false.
TEST_F(DbusAdapterClientTest, AnAdapterSwitchedOffIsAbsentUntilSwitchedOn) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  const auto switch_on = [&](bool on) {
    daemon_.UpdateProperties(adapter, "org.bluez.Adapter1", {{"Powered", sdbus::Variant(on)}});
  };
  switch_on(false);
  auto client = MakeClient();
  ASSERT_TRUE(client->Facts().has_value());
  EXPECT_FALSE(client->Facts()->powered);

  switch_on(true);
  ASSERT_TRUE(RunUntil([&] { return observer_.presence.size() == 1; }));
  EXPECT_TRUE(client->Facts()->powered);
  switch_on(false);
  ASSERT_TRUE(RunUntil([&] { return observer_.presence.size() == 2; }));
  EXPECT_EQ(observer_.presence, (std::vector<bool>{true, false}));
}

// Another program on the bus sends each signal to our connection alone, as if it were the bus or
// the daemon; nothing of it may be believed.
class ForgedSignalTest : public DbusAdapterClientTest {
 protected:
  // forger_ is a separate connection, so every signal it sends carries its own unique name as the
  // sender, not the bus's or the daemon's.
  void SetUp() override {
    DbusAdapterClientTest::SetUp();
    std::string error;
    forger_ = BluezBus::ConnectToSystemBus(&error);
    // An ASSERT in SetUp ends the test before its body runs, and the streamed error says why the
    // connection failed.
    ASSERT_NE(forger_, nullptr) << error;
  }

  template <typename... Args>
  void Forge(const std::string& path, const std::string& interface, const std::string& member,
             const Args&... args) {
    // The object path is free, so a forged signal can claim to come from the bus's path, the root
    // or a device path.
    auto object = sdbus::createObject(forger_->connection(), path);
    sdbus::Signal signal = object->createSignal(interface, member);
    (signal << ... << args);
    // The signal goes only to the client's connection, not to everyone listening on the bus.
    signal.setDestination(bus_->connection().getUniqueName());
    object->emitSignal(signal);
    // A call to the bus after it: the signal has left before the daemon's next one is sent.
    sdbus::createProxy(forger_->connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus")
        ->callMethod("GetId")
        .onInterface("org.freedesktop.DBus");
  }

  // Gets the current unique name that owns org.bluez, so that a forged NameOwnerChanged names the
  // real old owner and differs from a genuine one only in its sender.
  std::string DaemonOwner() {
    std::string owner;
    sdbus::createProxy(forger_->connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus")
        ->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string("org.bluez"))
        .storeResultsTo(owner);
    return owner;
  }

  // The daemon's own next signal, heard: whatever was forged before it has arrived too.
  void HearTheDaemon(const std::string& phone) {
    // Taking the count first lets one more DeviceSeen entry show that the daemon's RSSI change,
    // and so any earlier forged signal, has been handled.
    const std::size_t seen = observer_.seen.size();
    daemon_.UpdateProperties(phone, "org.bluez.Device1", {{"RSSI", sdbus::Variant(std::int16_t{-50})}});
    ASSERT_TRUE(RunUntil([&] { return observer_.seen.size() > seen; }));
  }

  std::unique_ptr<BluezBus> forger_;
};

TEST_F(ForgedSignalTest, AFakeDaemonDepartureIsNotBelieved) {
  const std::string phone = AddAdapterWithPhone();
  auto client = MakeClient();
  // The forged signal says org.bluez has lost its owner, giving an empty string as the new owner.
  Forge("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", std::string("org.bluez"),
        DaemonOwner(), std::string());
  HearTheDaemon(phone);
  ASSERT_TRUE(client->Facts().has_value());
  EXPECT_EQ(client->Facts()->address, kHci0);
  EXPECT_TRUE(observer_.removed.empty());
}

TEST_F(ForgedSignalTest, AFakeRemovalOfTheAdapterIsNotBelieved) {
  const std::string phone = AddAdapterWithPhone();
  auto client = MakeClient();
  // Claims that the adapter's interface was removed from hci0's path.
  Forge("/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", sdbus::ObjectPath("/org/bluez/hci0"),
        std::vector<std::string>{"org.bluez.Adapter1"});
  HearTheDaemon(phone);
  EXPECT_TRUE(client->Facts().has_value());
  EXPECT_TRUE(observer_.presence.empty());
}

TEST_F(ForgedSignalTest, AFakePairingIsNotBelieved) {
  const std::string phone = AddAdapterWithPhone();
  auto client = MakeClient();
  // Claims that the known phone has become paired.
  Forge(phone, "org.freedesktop.DBus.Properties", "PropertiesChanged", std::string("org.bluez.Device1"),
        std::map<std::string, sdbus::Variant>{{"Paired", sdbus::Variant(true)}}, std::vector<std::string>{});
  HearTheDaemon(phone);
  EXPECT_TRUE(observer_.paired.empty());
  EXPECT_FALSE(client->Device(kPhone)->paired);
}

TEST_F(ForgedSignalTest, AFakeDeviceIsNotBelieved) {
  const std::string phone = AddAdapterWithPhone();
  auto client = MakeClient();
  using Interfaces = std::map<std::string, std::map<std::string, sdbus::Variant>>;
  // Claims that a new paired device has appeared under hci0.
  Forge("/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded",
        sdbus::ObjectPath("/org/bluez/hci0/dev_66_55_44_33_22_11"),
        Interfaces{{"org.bluez.Device1", {{"Address", sdbus::Variant(std::string("66:55:44:33:22:11"))},
                                          {"Paired", sdbus::Variant(true)}}}});
  HearTheDaemon(phone);
  // The reversed bytes of the forged "66:55:44:33:22:11".
  EXPECT_FALSE(client->Device(driver::BD_ADDR{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}).has_value());
  EXPECT_TRUE(observer_.paired.empty());
}

// One access setting with the adapter state it should lead to; name also becomes the name of the
// test instance.
struct AccessCase {
  const char* name;
  bool discoverable;
  bool connectable;
  bool discoverable_after;  // not connectable: not discoverable either
};

class DbusAdapterAccessTest : public DbusAdapterClientTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(DbusAdapterAccessTest, VisibilityAndConnectabilityAreTheAdapters) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  // Start from the opposite of what is asked, so that every property has to change.
  daemon_.UpdateProperties(adapter, "org.bluez.Adapter1",
                           {{"Discoverable", sdbus::Variant(!GetParam().discoverable_after)},
                            {"Connectable", sdbus::Variant(!GetParam().connectable)},
                            {"Pairable", sdbus::Variant(!GetParam().connectable)}});
  auto client = MakeClient();
  // discoverable_after differs from discoverable when connectable is false: the adapter then ends
  // up not discoverable even if that was asked for.
  client->SetAccess(GetParam().discoverable, GetParam().connectable);
  const auto property = [&](const char* name) {
    return daemon_.Property(adapter, "org.bluez.Adapter1", name);
  };
  // Only Discoverable is waited on; the other properties are expected to hold their new values by
  // the time it does.
  ASSERT_TRUE(RunUntil([&] { return property("Discoverable").get<bool>() == GetParam().discoverable_after; }));
  EXPECT_EQ(property("Connectable").get<bool>(), GetParam().connectable);
  // Pairable follows connectable in every case.
  EXPECT_EQ(property("Pairable").get<bool>(), GetParam().connectable);
  // Every case expects DiscoverableTimeout to be zero afterwards.
  EXPECT_EQ(property("DiscoverableTimeout").get<std::uint32_t>(), 0u);
  // The client hears what the adapter now is.
  ASSERT_TRUE(RunUntil([&] {
    return client->Facts()->discoverable == GetParam().discoverable_after &&
           client->Facts()->connectable == GetParam().connectable;
  }));
}

// The last argument names each instance after its case, for example
// Settings/DbusAdapterAccessTest.VisibilityAndConnectabilityAreTheAdapters/Hidden.
INSTANTIATE_TEST_SUITE_P(
    Settings, DbusAdapterAccessTest,
    ::testing::Values(AccessCase{"Open", true, true, true},
                      AccessCase{"Hidden", false, true, false},
                      AccessCase{"NotConnectable", true, false, false},
                      AccessCase{"Closed", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik::bluez
