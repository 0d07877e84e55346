// kolvo-bluez without an adapter to serve, against the mocked daemon: the card is in all the same,
// the program learns why there is no adapter, and the adapter is found once it is there and
// switched on.
#include "bluez/adapter_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <utility>

#include "bluez/driver_loop.h"
#include "bluez/mock_bluez_daemon.h"
#include "driver/driver_doubles.h"
#include "platform/temp_root.h"

namespace vornik::bluez {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

constexpr std::uint32_t kReadFirmwareVersion = 0x22200B;
// Text message 4, "Hardware Fehler: Die Bluetooth Hardware reagiert nicht mehr.", with no device.
const driver::testing::Bytes kHardwareFault = driver::testing::Hex("03 F7 00 08 00 04 00 00 00 00 00 00");

class AdapterWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(daemon_.ready()) << "no private bus or no mocked daemon"; }

  void Start() {
    wait_ = std::make_unique<AdapterWait>("", output_, records_, keys_, program_return_, rfkill_);
    core_ = &wait_->core();
  }

  template <typename Predicate>
  bool RunUntil(Predicate done) {
    return RunSourcesUntil({&program_return_, wait_.get()}, &wait_->context(), done);
  }
  // One turn of the loop.
  void Turn() {
    bool turned = false;
    ASSERT_TRUE(RunUntil([&] { return std::exchange(turned, true); }));
  }
  bool RunUntilAbsence(std::optional<Absence> absence) {
    return RunUntil([&] { return wait_->absence() == absence; });
  }

  // The firmware text that the program's Info page shows.
  std::string Firmware() {
    const DeviceControlReply reply = core_->DeviceControl(driver::DriverDevice::kChannel, kReadFirmwareVersion, {}, 256);
    return {reply.output.begin(), reply.output.end()};
  }

  // The kernel lists the radio switch of hci0, blocked by software.
  void BlockRadioSwitch() {
    fs::create_directories(rfkill_ / "rfkill0");
    std::ofstream(rfkill_ / "rfkill0" / "name") << "hci0\n";
    std::ofstream(rfkill_ / "rfkill0" / "soft") << "1\n";
    std::ofstream(rfkill_ / "rfkill0" / "hard") << "0\n";
  }

  MockBluezDaemon daemon_;
  TempRoot root_;
  fs::path rfkill_ = root_.path() / "rfkill";
  fs::path started_ = root_.path() / "started";
  ProgramReturn program_return_{root_.path(), {"/usr/bin/touch", started_.string()}};
  driver::testing::RecordingOutput output_;
  driver::testing::ListedRecords records_;
  driver::testing::FakeLinkKeys keys_;
  std::unique_ptr<AdapterWait> wait_;
  driver::Driver* core_ = nullptr;
};

TEST_F(AdapterWaitTest, SaysWhatIsMissingUntilTheDaemonAndAnAdapterAreThere) {
  ASSERT_TRUE(daemon_.StopDaemon());
  Start();
  ASSERT_TRUE(RunUntilAbsence(Absence::kNoDaemon));
  EXPECT_TRUE(core_->CardPresent());
  EXPECT_EQ(Firmware(), "Kein Adapter: der Bluetooth-Dienst (BlueZ) ist nicht gestartet");

  ASSERT_TRUE(daemon_.StartDaemon());
  ASSERT_TRUE(RunUntilAbsence(Absence::kNoAdapter));
  EXPECT_EQ(Firmware(), "Kein Adapter: kein Bluetooth-Adapter angeschlossen");
  EXPECT_FALSE(wait_->adapter_found());

  daemon_.AddAdapter("hci0", "Kolvo");
  ASSERT_TRUE(RunUntil([&] { return wait_->adapter_found(); }));
  // Nobody had COM99 open: the card goes at once and the shell is asked to stop.
  EXPECT_TRUE(core_->StopRequested());
  EXPECT_TRUE(output_.callbacks.empty());
  const std::optional<DaemonLink> link = wait_->TakeLink();
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->facts.alias, "Kolvo");
  EXPECT_EQ(link->facts.address, (driver::BD_ADDR{0x05, 0x04, 0x03, 0x02, 0x01, 0x00}));
}

TEST_F(AdapterWaitTest, TriesTheSystemBusAgainUntilItIsThere) {
  const std::string bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string nowhere = "unix:path=" + (root_.path() / "no_bus").string();
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
  daemon_.AddAdapter("hci0", "Kolvo");
  Start();
  Turn();
  EXPECT_EQ(wait_->absence(), Absence::kNoBus);
  EXPECT_TRUE(core_->CardPresent());
  EXPECT_EQ(Firmware(), "Kein Adapter: der Systembus (D-Bus) ist nicht erreichbar");

  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
  ASSERT_TRUE(RunUntil([&] { return wait_->adapter_found(); }));
  EXPECT_TRUE(wait_->TakeLink().has_value());
}

TEST_F(AdapterWaitTest, AnAdapterBlockedByItsRadioSwitchIsFoundOnceSwitchedOn) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  daemon_.UpdateProperties(adapter, "org.bluez.Adapter1", {{"Powered", sdbus::Variant(false)}});
  BlockRadioSwitch();
  Start();
  ASSERT_TRUE(RunUntilAbsence(Absence::kBlocked));
  EXPECT_EQ(Firmware(), "Kein Adapter: der Bluetooth-Adapter ist durch den Funkschalter gesperrt (rfkill)");
  fs::remove_all(rfkill_);
  ASSERT_TRUE(RunUntilAbsence(Absence::kBlocked));  // the daemon has not switched it on yet
  daemon_.UpdateProperties(adapter, "org.bluez.Adapter1", {{"Powered", sdbus::Variant(true)}});
  ASSERT_TRUE(RunUntil([&] { return wait_->adapter_found(); }));
  EXPECT_TRUE(wait_->TakeLink().has_value());
}

TEST_F(AdapterWaitTest, TheProgramOnCom99HearsThatTheHardwareDoesNotAnswerAndEndsWhenTheAdapterComes) {
  ASSERT_TRUE(daemon_.StopDaemon());
  Start();
  ASSERT_TRUE(RunUntilAbsence(Absence::kNoDaemon));
  core_->ChannelOpened();
  // Nothing before the program has started up: what it gets before, it throws away.
  Turn();
  EXPECT_THAT(output_.to_program, Not(Contains(kHardwareFault)));
  core_->FromProgram(driver::testing::Hex("00 15 00 00"));  // the program's start-up message
  ASSERT_TRUE(RunUntil([&] { return !output_.to_program.empty() && output_.to_program.back() == kHardwareFault; }));

  // A program that opens COM99 afresh is told again after its start-up.
  core_->ChannelClosed();
  Turn();
  core_->ChannelOpened();
  output_.to_program.clear();
  Turn();
  EXPECT_THAT(output_.to_program, Not(Contains(kHardwareFault)));
  core_->FromProgram(driver::testing::Hex("00 15 00 00"));
  ASSERT_TRUE(RunUntil([&] { return !output_.to_program.empty() && output_.to_program.back() == kHardwareFault; }));

  // The adapter comes: the program is told to close COM99 and to end, the card waits for it, and
  // the program comes back with the adapter's card.
  ASSERT_TRUE(daemon_.StartDaemon());
  daemon_.AddAdapter("hci0", "Kolvo");
  ASSERT_TRUE(RunUntil([&] { return output_.callbacks.size() == 2; }));
  EXPECT_EQ(output_.callbacks, (std::vector<std::pair<std::uint8_t, bool>>{{2, false}, {1, false}}));
  EXPECT_FALSE(wait_->adapter_found());
  core_->ChannelClosed();
  ASSERT_TRUE(RunUntil([&] { return wait_->adapter_found(); }));
  program_return_.CardInserted();
  EXPECT_TRUE(program_return_.start_pending());
}

}  // namespace
}  // namespace vornik::bluez
