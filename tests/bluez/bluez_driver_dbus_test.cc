// kolvo-bluez's driver against the mocked daemon: what it says when the daemon or the adapter is
// missing at start, and the faults of the daemon, the adapter and the devices while it runs.
#include "bluez/bluez_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bluez/driver_loop.h"
#include "bluez/mock_bluez_daemon.h"
#include "driver/c99_wire.h"
#include "driver/driver.h"
#include "driver/driver_doubles.h"
#include "driver/driver_requests.h"
#include "platform/eventually.h"
#include "platform/temp_root.h"

namespace vornik::bluez {
namespace {

using ::testing::Contains;
using ::testing::Not;

constexpr const char* kSerialPort = "00001101-0000-1000-8000-00805f9b34fb";
constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // 00:0A:3A:12:34:56

struct StartCase {
  const char* name;
  bool daemon;
  std::vector<std::string> adapters;
  std::string asked;
  std::string error;
};

class BluezDriverStartTest : public ::testing::TestWithParam<StartCase> {
 protected:
  MockBluezDaemon daemon_;
};

TEST_P(BluezDriverStartTest, SaysClearlyWhatIsMissing) {
  ASSERT_TRUE(daemon_.ready());
  for (const std::string& adapter : GetParam().adapters) daemon_.AddAdapter(adapter, "Kolvo");
  if (!GetParam().daemon) {
    ASSERT_TRUE(daemon_.StopDaemon());
  }
  std::string error;
  const std::optional<DaemonLink> link = ReachDaemon(GetParam().asked, &error);
  EXPECT_EQ(!link.has_value(), !GetParam().error.empty());
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BluezDriverStartTest,
    ::testing::Values(
        StartCase{"NoDaemon", false, {"hci0"}, "",
                  "the Bluetooth daemon (BlueZ, org.bluez) does not run on the system bus; start it "
                  "(systemctl start bluetooth) and try again"},
        StartCase{"NoAdapter", true, {}, "",
                  "the Bluetooth daemon has no adapter; plug one in or name another with --adapter"},
        StartCase{"NotThatAdapter", true, {"hci0"}, "hci1",
                  "the Bluetooth daemon has no adapter hci1; plug one in or name another with --adapter"},
        StartCase{"TheAdapterAskedFor", true, {"hci0", "hci1"}, "hci1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class BluezDriverFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.ready()) << "no private bus or no mocked daemon";
    AddPhone();
    std::string error;
    std::optional<DaemonLink> link = ReachDaemon("", &error);
    ASSERT_TRUE(link.has_value()) << error;
    bluez_ = std::make_unique<BluezDriver>(std::move(*link), output_, records_, keys_, program_return_);
    driver_ = &bluez_->core();
    driver_->ChannelOpened();
  }

  void AddPhone() {
    daemon_.AddAdapter("hci0", "Kolvo");
    phone_ = daemon_.AddDevice("hci0", "00:0A:3A:12:34:56", "Handy");
    daemon_.SetDeviceUuids(phone_, {kSerialPort});
  }

  // A client port COM5 to the phone's serial port and an own service on COM8, both opened.
  void OpenPorts() {
    driver::PortRecord client{*driver::ParsePortName("COM5"), {}};
    client.info.BD_ADDR = kPhone;
    client.info.PSM = driver::kRfcommPsm;
    client.info.SCN = 3;
    client.info.UUID = driver::UuidFrom16(0x1101);
    driver::PortRecord own{*driver::ParsePortName("COM8"), {}};
    own.info.PSM = driver::kRfcommPsm;
    own.info.SCN = 8;
    own.info.UUID = driver::UuidFrom16(0x1101);
    own.info.LocalService = true;
    records_.records = {client, own};
    ASSERT_EQ(driver_->DeviceControl(driver::DriverDevice::kChannel, 0x22202B, {}, 4096).error, 0u);
    driver_->PortOpened(com5_);
  }

  // The driver's loop until `done` holds.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    return RunSourcesUntil({&program_return_, bluez_.get()}, &bluez_->context(), done);
  }

  driver::PortState Com5() { return driver_->FindPort(com5_)->state(); }
  void SetSecurityMode(std::uint32_t mode) {
    const std::uint8_t word[] = {static_cast<std::uint8_t>(mode), 0, 0, 0};
    ASSERT_EQ(driver_->DeviceControl(driver::DriverDevice::kChannel, driver::kSetSecurityMode, word, 0).error, 0u);
  }
  // Whether the daemon holds our profile of that role as one that requires authentication.
  std::optional<bool> RequiresAuthentication(const std::string& role) {
    for (const MockBluezDaemon::Registration& registration : daemon_.Registrations()) {
      if (registration.options.at("Role").get<std::string>() == role) {
        return registration.options.at("RequireAuthentication").get<bool>();
      }
    }
    return std::nullopt;
  }
  std::vector<std::uint16_t> Opcodes() const {
    std::vector<std::uint16_t> opcodes;
    for (const auto& message : output_.to_program) opcodes.push_back(driver::testing::OpcodeOf(message));
    return opcodes;
  }

  MockBluezDaemon daemon_;
  std::string phone_;
  TempRoot root_;
  // The program the card's removal ends leaves this mark when it is started again.
  std::filesystem::path started_ = root_.path() / "started";
  ProgramReturn program_return_{root_.path(), {"/usr/bin/touch", started_.string()}};
  driver::testing::RecordingOutput output_;
  driver::testing::ListedRecords records_;
  driver::testing::FakeLinkKeys keys_;
  std::unique_ptr<BluezDriver> bluez_;
  driver::Driver* driver_ = nullptr;
  const driver::PortName com5_ = *driver::ParsePortName("COM5");
};

TEST_F(BluezDriverFaultTest, ARestartedDaemonGetsOurProfilesAgainAndOpenChannelsLoseTheirLink) {
  OpenPorts();
  ASSERT_TRUE(RunUntil([&] { return Com5() == driver::PortState::kConnected; }));
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 2; }));  // COM5's client, COM8's server
  // The phone's end stays open: only the daemon goes.
  UniqueFd phone_end = daemon_.TakeRemoteEnd(phone_, kSerialPort);

  output_.to_program.clear();
  ASSERT_TRUE(daemon_.ReplaceDaemon());
  ASSERT_TRUE(RunUntil([&] { return Com5() != driver::PortState::kConnected; }));
  EXPECT_THAT(Opcodes(), Contains(driver::C99OC_TEXT_MESSAGE));  // "Die Funkverbindung … ist zusammengebrochen."
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 2; }));
  EXPECT_TRUE(driver_->CardPresent());

  // Once the new daemon knows the adapter and the phone again, the port calls again and connects.
  AddPhone();
  ASSERT_TRUE(RunUntil([&] {
    bluez_->context().AdvanceTo(bluez_->context().now() + 1000);  // the port's retries
    return Com5() == driver::PortState::kConnected;
  }));
}

// What the daemon is told of the links our profiles need: an own service's follows the adapter's
// security mode as it changes, a client port's its record.
TEST_F(BluezDriverFaultTest, OurProfilesAskTheDaemonForTheLinksTheSettingsWant) {
  OpenPorts();
  ASSERT_TRUE(RunUntil([&] { return Com5() == driver::PortState::kConnected && daemon_.Registrations().size() == 2; }));
  EXPECT_EQ(RequiresAuthentication("server"), false);
  EXPECT_EQ(RequiresAuthentication("client"), false);

  SetSecurityMode(driver::kModeAuthentication);
  ASSERT_TRUE(RunUntil([&] { return RequiresAuthentication("server") == true; }));
  EXPECT_EQ(daemon_.Registrations().size(), 2u);  // registered again, not twice
  SetSecurityMode(driver::kModeNotDiscoverable);
  ASSERT_TRUE(RunUntil([&] { return RequiresAuthentication("server") == false; }));

  // COM5's record now asks for authentication and encryption: with the phone paired, the port
  // connects through a client profile that requires them.
  keys_.keys[kPhone] = {};
  records_.records[0].info.Security = 3;
  ASSERT_EQ(driver_->DeviceControl(driver::DriverDevice::kChannel, driver::kRenumeratePorts, {}, 4096).error, 0u);
  ASSERT_TRUE(RunUntil([&] { return RequiresAuthentication("client") == true && Com5() == driver::PortState::kConnected; }));
  EXPECT_EQ(daemon_.Registrations().size(), 2u);
}

struct GoneCase {
  const char* name;
  bool unplugged;    // else switched off
  bool registered;   // a program registered with the helper library (the NT family)
  bool program_ran;  // the program had COM99 open
};

class BluezDriverCardTest : public BluezDriverFaultTest, public ::testing::WithParamInterface<GoneCase> {
 protected:
  void Adapter(bool there) {
    if (GetParam().unplugged && there) daemon_.AddAdapter("hci0", "Kolvo");
    if (GetParam().unplugged && !there) daemon_.RemoveAdapter("hci0");
    if (!GetParam().unplugged) {
      daemon_.UpdateProperties("/org/bluez/hci0", "org.bluez.Adapter1", {{"Powered", sdbus::Variant(there)}});
    }
  }
};

TEST_P(BluezDriverCardTest, AnAdapterThatGoesIsTheCardPulledOutAndItsProgramComesBackWithIt) {
  output_.library_present = GetParam().registered;
  OpenPorts();
  ASSERT_TRUE(RunUntil([&] { return Com5() == driver::PortState::kConnected; }));
  if (!GetParam().program_ran) driver_->ChannelClosed();
  output_.to_program.clear();
  Adapter(false);
  if (GetParam().registered && GetParam().program_ran) {
    // The program is told to close COM99 and to end; the card waits until it has closed it.
    ASSERT_TRUE(RunUntil([&] { return output_.callbacks.size() == 2; }));
    EXPECT_EQ(output_.callbacks, (std::vector<std::pair<std::uint8_t, bool>>{{2, false}, {1, false}}));
    EXPECT_TRUE(driver_->CardPresent());
    driver_->ChannelClosed();
  }
  ASSERT_TRUE(RunUntil([&] { return !driver_->CardPresent(); }));
  // As the simulator's remove-card: the ports go, no lost link is reported.
  EXPECT_TRUE(driver_->OfferedPorts().empty());
  EXPECT_THAT(Opcodes(), Not(Contains(driver::C99OC_TEXT_MESSAGE)));
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 1; }));  // the own service withdrawn

  Adapter(true);
  ASSERT_TRUE(RunUntil([&] { return driver_->CardPresent(); }));
  EXPECT_EQ(driver_->OfferedPorts().size(), 2u);
  EXPECT_EQ(program_return_.start_pending(), GetParam().program_ran);
  ASSERT_TRUE(RunUntil([&] { return daemon_.Registrations().size() == 2; }));
  if (GetParam().program_ran) {
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(started_); }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BluezDriverCardTest,
    ::testing::Values(GoneCase{"UnpluggedUnderAnNtProgram", true, true, true},
                      GoneCase{"SwitchedOffUnderAnNtProgram", false, true, true},
                      GoneCase{"UnpluggedUnderA9xProgram", true, false, true},
                      GoneCase{"UnpluggedAfterTheProgramEnded", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezDriverFaultTest, ADeviceThatVanishesMidConnectionLosesTheLink) {
  OpenPorts();
  ASSERT_TRUE(RunUntil([&] { return Com5() == driver::PortState::kConnected; }));
  output_.to_program.clear();
  daemon_.RemoveDevice("/org/bluez/hci0", phone_);
  ASSERT_TRUE(RunUntil([&] { return Com5() != driver::PortState::kConnected; }));
  // Text message 2 for the phone: "Die Funkverbindung zu dem Gerät … ist zusammengebrochen."
  EXPECT_THAT(output_.to_program, Contains(driver::testing::Hex("03 F7 00 08 00 02 56 34 12 3A 0A 00")));
}

}  // namespace
}  // namespace vornik::bluez
