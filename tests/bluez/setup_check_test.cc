/*
 * Checks CheckSetup against a mocked BlueZ daemon on a private bus, using a temporary root and an
 * rfkill directory that the fixture fills. Told turns the findings into one line each, prefixed
 * "ok " or "PROBLEM ", and the tests search that text for expected lines and ask
 * session_would_work. Each fault case arranges the daemon and the switches before the check runs.
 * Two further tests cover an unreachable bus and a driver already listening below the root.
 */
#include "bluez/setup_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bluez/mock_bluez_daemon.h"
#include "platform/temp_root.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {
namespace {

namespace fs = std::filesystem;

// What the check said, a line each, problems marked.
std::string Told(const SetupFindings& findings) {
  std::string text;
  // A problem reads, for example, "PROBLEM no adapter: plug one in", so searching for "PROBLEM "
  // plus a text matches only faulted lines.
  for (const CheckLine& line : findings.lines) text += (line.fault ? "PROBLEM " : "ok ") + line.text + "\n";
  return text;
}

class SetupCheckTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body runs.
  void SetUp() override { ASSERT_TRUE(daemon_.ready()) << "no private bus or no mocked daemon"; }

  SetupFindings Check(const std::string& adapter = "") {
    return CheckSetup({.root = root_.path(), .adapter = adapter, .rfkill = rfkill_});
  }

  // The kernel lists the radio switch of the adapter `name`.
  void ListSwitch(const std::string& name, bool soft, bool hard) {
    // Each call makes the next directory, rfkill0, rfkill1 and so on, with name, soft and hard
    // files laid out as the kernel's rfkill class shows them.
    const fs::path entry = rfkill_ / ("rfkill" + std::to_string(switches_++));
    fs::create_directories(entry);
    std::ofstream(entry / "name") << name << "\n";
    std::ofstream(entry / "soft") << (soft ? 1 : 0) << "\n";
    std::ofstream(entry / "hard") << (hard ? 1 : 0) << "\n";
  }

  MockBluezDaemon daemon_;
  TempRoot root_;
  // rfkill_ is declared after root_, so root_ exists before its path is used here.
  fs::path rfkill_ = root_.path() / "rfkill";
  int switches_ = 0;
};

TEST_F(SetupCheckTest, APoweredAdapterThatTakesOurAgentAndProfilesWouldWork) {
  const std::string adapter = daemon_.AddAdapter("hci0", "Kolvo");
  ListSwitch("phy0", true, false);  // another radio's switch is not the adapter's
  ListSwitch("hci0", false, false);
  // The expected line takes whatever address the mocked daemon gave the adapter.
  const std::string address = daemon_.Property(adapter, "org.bluez.Adapter1", "Address").get<std::string>();

  const SetupFindings findings = Check();

  const std::string told = Told(findings);
  EXPECT_TRUE(findings.session_would_work()) << told;
  EXPECT_NE(told.find("ok system bus: reached"), std::string::npos) << told;
  // The mocked daemon's adapters carry BlueZ's device id with version 5.10.
  EXPECT_NE(told.find("ok Bluetooth daemon: BlueZ 5.10 runs"), std::string::npos) << told;
  EXPECT_NE(told.find("ok adapter hci0: " + address + ", switched on, radio switch not blocked"), std::string::npos) << told;
  EXPECT_NE(told.find("ok agent: the daemon takes ours"), std::string::npos) << told;
  EXPECT_NE(told.find("ok profiles: the daemon takes ours"), std::string::npos) << told;
  EXPECT_NE(told.find("ok no driver serves " + root_.path().string()), std::string::npos) << told;
  // The check leaves nothing registered behind.
  EXPECT_TRUE(daemon_.Registrations().empty());
  EXPECT_EQ(daemon_.DefaultAgent().first, "");
}

// arrange receives the fixture as its base type, so the cases cast it to reach ListSwitch.
struct Fault {
  const char* name;
  std::function<void(MockBluezDaemon&, SetupCheckTest&)> arrange;
  std::string adapter;  // asked for with --adapter
  std::string problem;  // a line that must say so
};

// The using makes ListSwitch public, so the case lambdas, which are not members, can call it after
// the cast.
class SetupCheckFaultTest : public SetupCheckTest, public ::testing::WithParamInterface<Fault> {
 public:
  using SetupCheckTest::ListSwitch;
};

TEST_P(SetupCheckFaultTest, IsToldAsAProblemAndTheSessionWouldNotWork) {
  GetParam().arrange(daemon_, *this);
  const SetupFindings findings = Check(GetParam().adapter);
  const std::string told = Told(findings);
  EXPECT_FALSE(findings.session_would_work()) << told;
  EXPECT_NE(told.find("PROBLEM " + GetParam().problem), std::string::npos) << told;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SetupCheckFaultTest,
    ::testing::Values(
        Fault{"NoDaemon", [](MockBluezDaemon& daemon, SetupCheckTest&) { ASSERT_TRUE(daemon.StopDaemon()); }, "",
              "Bluetooth daemon: does not run"},
        Fault{"NoAdapter", [](MockBluezDaemon&, SetupCheckTest&) {}, "", "no adapter: plug one in"},
        Fault{"NotTheAdapterAskedFor",
              [](MockBluezDaemon& daemon, SetupCheckTest&) { daemon.AddAdapter("hci0", "Kolvo"); }, "hci1",
              "no adapter hci1"},
        Fault{"SwitchedOff",
              [](MockBluezDaemon& daemon, SetupCheckTest&) {
                daemon.UpdateProperties(daemon.AddAdapter("hci0", "Kolvo"), "org.bluez.Adapter1",
                                        {{"Powered", sdbus::Variant(false)}});
              },
              "", "hci0 is switched off"},
        Fault{"SoftBlocked",
              [](MockBluezDaemon& daemon, SetupCheckTest& test) {
                daemon.AddAdapter("hci0", "Kolvo");
                static_cast<SetupCheckFaultTest&>(test).ListSwitch("hci0", true, false);
              },
              "", "hci0 is blocked by rfkill"},
        Fault{"HardBlocked",
              [](MockBluezDaemon& daemon, SetupCheckTest& test) {
                daemon.AddAdapter("hci0", "Kolvo");
                static_cast<SetupCheckFaultTest&>(test).ListSwitch("hci0", false, true);
              },
              "", "hci0 is blocked by the machine's radio switch"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST_F(SetupCheckTest, NoSystemBusIsAProblem) {
  // The bus address is saved and pointed at a socket path that does not exist. It is put back
  // right after the check, so the rest of the test reaches the private bus again.
  const std::string address = ::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (root_.path() / "no_bus").string()).c_str(), 1);
  const SetupFindings findings = Check();
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  const std::string told = Told(findings);
  EXPECT_FALSE(findings.session_would_work()) << told;
  EXPECT_NE(told.find("PROBLEM system bus: cannot be reached"), std::string::npos) << told;
}

TEST_F(SetupCheckTest, ADriverAlreadyBelowTheRootIsTold) {
  daemon_.AddAdapter("hci0", "Kolvo");
  fs::create_directories(root_.path() / "devices");
  // A listening Unix socket at devices/COM99.ctl stands for a running driver. Copying at most
  // sizeof sun_path - 1 bytes keeps the zeroed last byte as terminator.
  const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (root_.path() / "devices" / "COM99.ctl").string();
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);

  const SetupFindings findings = Check();

  const std::string told = Told(findings);
  // A driver already below the root is reported as ok and does not stop the session from working.
  EXPECT_TRUE(findings.session_would_work()) << told;
  EXPECT_NE(told.find("ok a driver already serves " + root_.path().string()), std::string::npos) << told;
}

}  // namespace
}  // namespace vornik::bluez
