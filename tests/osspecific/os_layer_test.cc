// The OS layer as the rest of the program sees it: which implementation is chosen and what each
// family's slots do.
#include "osspecific/os_layer.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"
#include "osspecific/fake_service_control_manager.h"
#include "osspecific/nt_os_layer.h"
#include "osspecific/os_layer_selector.h"
#include "osspecific/win9x_os_layer.h"
#include "platform/device_control_server.h"
#include "platform/pseudo_terminal.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

// Each constant sets exactly one of the three OsVersionTests flags; the first test below also
// passes all three as false.
constexpr OsVersionTests kWin9x = {true, false, false};
constexpr OsVersionTests kNt4 = {false, true, false};
constexpr OsVersionTests kNt5 = {false, false, true};

// Every layer built here runs on the fixture's Services(), so service states land in store_, waits
// advance loop_'s clock and message boxes are recorded in ui_.boxes.
class OsSpecificTest : public OsLayerTest {
 protected:
  // Builds a new selector for the given version on each call, destroying the previous one, and
  // returns its layer. EXPECT_NE is used instead of ASSERT_NE because gtest's ASSERT macros can
  // only be used in functions that return void.
  OsSpecific& Layer(const OsVersionTests& version) {
    selector_ = std::make_unique<OsSpecificSelector>(Services(), version);
    OsSpecific* layer = selector_->GetOsSpecific();
    EXPECT_NE(layer, nullptr);
    return *layer;
  }
  // A failed query shows up as a test failure, and the value-initialized state is returned in that
  // case.
  ServiceState StateOf(std::string_view name) {
    ServiceState state{};
    EXPECT_EQ(store_.Query(name, &state), kErrorSuccess);
    return state;
  }

  // Holds the most recent selector so a test can call ReleaseOsSpecific on it directly.
  std::unique_ptr<OsSpecificSelector> selector_;
};

// For each version this checks three things: which concrete class is chosen, that a second call
// returns the same object, and whether a layer is still handed out after ReleaseOsSpecific.
TEST_F(OsSpecificTest, TheVersionChoosesTheImplementationOnce) {
  const struct {
    OsVersionTests version;
    bool nt;
    bool win9x;
  } cases[] = {
      {kWin9x, false, true},
      {kNt4, true, false},
      {kNt5, true, false},            // Windows 2000 and XP
      {{false, false, false}, false, false},  // NT 6 and later, and anything unknown
  };
  for (const auto& c : cases) {
    OsSpecificSelector selector(Services(), c.version);
    OsSpecific* first = selector.GetOsSpecific();
    // The two dynamic_casts identify the family. When no flag is set, both casts are false, which
    // matches a null pointer.
    EXPECT_EQ(dynamic_cast<NTSpecific*>(first) != nullptr, c.nt);
    EXPECT_EQ(dynamic_cast<Win9xSpecific*>(first) != nullptr, c.win9x);
    // A repeated call must return the existing object rather than build a new one.
    EXPECT_EQ(selector.GetOsSpecific(), first);
    selector.ReleaseOsSpecific();
    // After release, only the presence of a layer is checked; it is not compared with the first
    // pointer.
    EXPECT_EQ(selector.GetOsSpecific() != nullptr, c.nt || c.win9x);
  }
}

TEST_F(OsSpecificTest, Windows9xTouchesNoService) {
  // All three services start out stopped, so any attempt by the 9x layer to touch them would show
  // up as a state change.
  for (const char* name : {"Kolvo", "Vornik", "Spooler"}) store_.Install(name, ServiceState::kStopped);
  OsSpecific& layer = Layer(kWin9x);
  // On 9x both reopen calls give no channel and the start and stop calls report false. The spooler
  // calls and the running query report true without touching the store.
  EXPECT_EQ(layer.StartDriverAndReopen(""), nullptr);
  EXPECT_EQ(layer.StopProgramServiceAndReopen(""), nullptr);
  EXPECT_FALSE(layer.StartProgramService());
  EXPECT_FALSE(layer.StopProgramService());
  // This reports running even though the store holds Vornik as stopped.
  EXPECT_TRUE(layer.IsProgramServiceRunning());
  EXPECT_FALSE(layer.StartDriverService());
  EXPECT_FALSE(layer.StopDriverService());
  EXPECT_TRUE(layer.StartSpooler());
  EXPECT_TRUE(layer.StopSpooler());
  layer.RestartSpoolerInBackground();
  layer.ResumeSpooler();
  EXPECT_FALSE(layer.StartServiceByName("Spooler"));
  for (const char* name : {"Kolvo", "Vornik", "Spooler"}) {
    EXPECT_EQ(StateOf(name), ServiceState::kStopped);
  }
  // No wait happens on 9x, so the fake loop's clock is still at zero and no box has been shown.
  EXPECT_EQ(loop_.Now(), Milliseconds(0));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(OsSpecificTest, NtStartsTheDriverAndReopensTheChannelOnNt4Only) {
  store_.Install("Kolvo", ServiceState::kStopped);
  // With NT5 the driver service is left stopped; with NT4 it is started and the clock moves on by
  // 400 ms. An empty port name gives no channel in either case.
  EXPECT_EQ(Layer(kNt5).StartDriverAndReopen(""), nullptr);
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kStopped);

  EXPECT_EQ(Layer(kNt4).StartDriverAndReopen(""), nullptr);
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kRunning);
  EXPECT_EQ(loop_.Now(), Milliseconds(400));

  std::uint32_t error = kErrorSuccess;
  // A pseudo-terminal at the root's COM99 device path gives the NT4 reopen a device it can open.
  const auto channel = PseudoTerminal::Create(DevicePath(root_.path(), "COM99"), &error);
  ASSERT_NE(channel, nullptr) << error;
  EXPECT_NE(Layer(kNt4).StartDriverAndReopen("COM99"), nullptr);
  // A name that reaches outside the device directory yields no channel, even though COM99 exists.
  EXPECT_EQ(Layer(kNt4).StartDriverAndReopen("../COM99"), nullptr);
  store_.Remove("Kolvo");
  // Once Kolvo is gone from the store, the reopen fails even though the device is still there.
  EXPECT_EQ(Layer(kNt4).StartDriverAndReopen("COM99"), nullptr);
}

TEST_F(OsSpecificTest, NtProgramServiceIsStoppedWithoutWaiting) {
  OsSpecific& layer = Layer(kNt5);
  // Until Vornik is installed, both the running query and the stop report false. After that, stop
  // and start change the store's state at once.
  EXPECT_FALSE(layer.IsProgramServiceRunning());
  EXPECT_FALSE(layer.StopProgramService());
  store_.Install("Vornik", ServiceState::kRunning);
  EXPECT_TRUE(layer.IsProgramServiceRunning());
  EXPECT_TRUE(layer.StopProgramService());
  EXPECT_EQ(StateOf("Vornik"), ServiceState::kStopped);
  EXPECT_TRUE(layer.StartProgramService());
  EXPECT_EQ(StateOf("Vornik"), ServiceState::kRunning);
  // This variant stops the service as well, but returns no channel for an empty name. The 400 ms
  // is the clock after the whole sequence.
  EXPECT_EQ(layer.StopProgramServiceAndReopen(""), nullptr);
  EXPECT_EQ(StateOf("Vornik"), ServiceState::kStopped);
  EXPECT_EQ(loop_.Now(), Milliseconds(400));
}

TEST_F(OsSpecificTest, NtDriverAndSpoolerServices) {
  store_.Install("Kolvo", ServiceState::kRunning);
  store_.Install("Spooler", ServiceState::kRunning);
  OsSpecific& layer = Layer(kNt4);
  // Starting the driver service reports success when it is already running.
  EXPECT_TRUE(layer.StartDriverService());  // already running
  EXPECT_TRUE(layer.StopDriverService());
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kStopped);
  EXPECT_TRUE(layer.StopSpooler());
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kStopped);
  // ResumeSpooler brings the stopped spooler back to running.
  layer.ResumeSpooler();
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kRunning);
  EXPECT_TRUE(layer.StopSpooler());
  EXPECT_TRUE(layer.StartSpooler());
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kRunning);
  // Kolvo was stopped at the start of this test, so this call starts it by name.
  EXPECT_TRUE(layer.StartServiceByName("Kolvo"));

  // Set changes the state of an already installed service.
  store_.Set("Spooler", ServiceState::kStopped);
  layer.RestartSpoolerInBackground();
  // Releasing is expected to wait for the background restart, so the state is only checked
  // afterwards.
  selector_->ReleaseOsSpecific();  // waits for the restart
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kRunning);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(OsSpecificTest, NtStartsTheSystemsSpoolerOnAFreshRootWithoutABox) {
  OsSpecific& layer = Layer(kNt5);
  // Nothing is installed on this root, yet starting Spooler by name succeeds both before and after
  // a stop, and no box appears.
  EXPECT_TRUE(layer.StartServiceByName("Spooler"));
  EXPECT_TRUE(layer.StopSpooler());
  EXPECT_TRUE(layer.StartServiceByName("Spooler"));
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kRunning);
  EXPECT_TRUE(ui_.boxes.empty());
}

// Only the spooler's stop waits for the stopped state. The services take 120 ms to stop, so a
// stop that does not wait returns while its service is still stop-pending.
TEST_F(OsSpecificTest, OnlyTheSpoolerStopWaitsForTheStoppedState) {
  // The fake manager reads store_ and takes its time from loop_, which lets it keep a service
  // stop-pending for a set delay. It is swapped into a copy of Services(), and NTSpecific is built
  // directly, without the selector.
  FakeServiceControlManager manager(store_, [this] { return loop_.Now(); });
  OsSpecificServices services = Services();
  services.service_manager = &manager;
  NTSpecific layer(services, kNt5);
  const struct {
    const char* service;
    // A pointer to member lets one loop drive three different stop methods.
    bool (OsSpecific::*stop)();
    bool waits;
  } cases[] = {
      {"Spooler", &OsSpecific::StopSpooler, true},
      {"Vornik", &OsSpecific::StopProgramService, false},
      {"Kolvo", &OsSpecific::StopDriverService, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    store_.Install(c.service, ServiceState::kRunning);
    // After a stop request, each service stays stop-pending for 120 ms of loop time.
    manager.SetStopTime(c.service, Milliseconds(120));
    const Milliseconds start = loop_.Now();
    EXPECT_TRUE((layer.*c.stop)());
    // The spooler stop advances the clock by 150 ms and leaves the service stopped. The other two
    // stops return at once and leave it stop-pending.
    EXPECT_EQ(loop_.Now() - start, c.waits ? Milliseconds(150) : Milliseconds(0));
    EXPECT_EQ(StateOf(c.service), c.waits ? ServiceState::kStopped : ServiceState::kStopPending);
  }
}

TEST_F(OsSpecificTest, TheDriverHandleIsTheChannelOnNtAndTheDriversDeviceOn9x) {
  // On NT, OpenDriver yields no handle without an open channel. With a channel, the client uses
  // the channel device's ".ctl" socket.
  EXPECT_FALSE(Layer(kNt5).OpenDriver(nullptr, "COM99").has_value());
  std::uint32_t error = kErrorSuccess;
  const auto terminal = PseudoTerminal::Create(DevicePath(root_.path(), "COM99"), &error);
  ASSERT_NE(terminal, nullptr);
  // The pseudo-terminal is opened as a serial port so that a real channel pointer can be passed
  // in.
  const auto channel = SerialPort::Open(DevicePath(root_.path(), "COM99"), &error);
  ASSERT_NE(channel, nullptr);
  const std::optional<DeviceControlClient> nt = Layer(kNt5).OpenDriver(channel.get(), "COM99");
  ASSERT_TRUE(nt.has_value());
  EXPECT_EQ(nt->socket_path(), DevicePath(root_.path(), "COM99.ctl"));

  // The 9x layer ignores the channel and connects to the kolvo.vxd.ctl socket, so it fails until
  // that server exists.
  EXPECT_FALSE(Layer(kWin9x).OpenDriver(nullptr, "COM99").has_value());
  // The handler answers every request with success and no data; only the existence of the socket
  // matters here.
  const auto server = DeviceControlServer::Create(
      DevicePath(root_.path(), "kolvo.vxd.ctl"),
      [](std::uint32_t, std::span<const std::uint8_t>, std::uint32_t) {
        return DeviceControlReply{kErrorSuccess, {}};
      },
      &error);
  ASSERT_NE(server, nullptr);
  OsSpecific& win9x = Layer(kWin9x);
  const std::optional<DeviceControlClient> driver = win9x.OpenDriver(nullptr, "COM99");
  ASSERT_TRUE(driver.has_value());
  EXPECT_EQ(driver->socket_path(), DevicePath(root_.path(), "kolvo.vxd.ctl"));
  DriverInterface driver_interface(ui_);
  driver_interface.Open(*driver);
  // CloseDriver on 9x is expected to close the interface that the client was opened into.
  win9x.CloseDriver(driver_interface);
  EXPECT_FALSE(driver_interface.IsOpen());
}

TEST_F(OsSpecificTest, SystemPortsComeFromTheDriverOn9xAndFromTheRegistryOnNt) {
  std::uint32_t error = kErrorSuccess;
  const auto server = DeviceControlServer::Create(
      DevicePath(root_.path(), "kolvo.vxd.ctl"),
      [](std::uint32_t code, std::span<const std::uint8_t>, std::uint32_t capacity) {
        const std::string list = "COM1,COM2,LPT1";
        // The handler only answers GET_PORT_LIST with a capacity of 4095, so success also shows
        // that the layer forwards the caller's size. The reply carries a trailing zero byte that
        // must not appear in the result.
        if (code != GET_PORT_LIST || capacity != 4095) return DeviceControlReply{kErrorInvalidFunction, {}};
        DeviceControlReply reply{kErrorSuccess, {list.begin(), list.end()}};
        reply.output.push_back(0);
        return reply;
      },
      &error);
  ASSERT_NE(server, nullptr);
  DriverInterface driver(ui_);
  std::string ports;
  // The interface has not been opened yet and has no handle, so the 9x query fails.
  EXPECT_FALSE(Layer(kWin9x).GetSystemPorts(driver, 4095, &ports));  // no driver handle
  // The port name is empty here, yet the 9x OpenDriver still connects to the driver's socket.
  driver.Open(*Layer(kWin9x).OpenDriver(nullptr, ""));
  ASSERT_TRUE(Layer(kWin9x).GetSystemPorts(driver, 4095, &ports));
  EXPECT_EQ(ports, "COM1,COM2,LPT1");

  // NT takes the names from the SERIALCOMM values, and it succeeds with an interface that was
  // never opened.
  Set("HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\Serial0", RegValue::Text("COM3"));
  DriverInterface closed(ui_);
  ASSERT_TRUE(Layer(kNt5).GetSystemPorts(closed, 4095, &ports));
  EXPECT_EQ(ports, "COM3");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(OsSpecificTest, AdminAccessIsAskedOnNtOnly) {
  // 9x reports admin access on an empty registry, while NT reports it only once the SERIALCOMM key
  // exists.
  EXPECT_TRUE(Layer(kWin9x).HasAdminAccess());
  EXPECT_FALSE(Layer(kNt5).HasAdminAccess());
  CreateKey("HARDWARE\\DEVICEMAP\\SERIALCOMM");
  EXPECT_TRUE(Layer(kNt5).HasAdminAccess());
}

TEST_F(OsSpecificTest, EachFamilyKeepsItsSettingsAndPairingsInItsOwnKeys) {
  const struct {
    OsVersionTests version;
    const char* settings_key;
    const char* url_key;
    const char* security_key;
  } cases[] = {
      {kNt4, "System\\CurrentControlSet\\Services\\Kolvo",
       "System\\CurrentControlSet\\Services\\Vornik",
       "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security"},
      {kWin9x, "System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV",
       "System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV", "\\Enum\\BLUETOOTH\\Security"},
  };
  // Addresses are stored low byte first, and their text prints the bytes in reverse. So local
  // becomes "06-05-04-03-02-01" and remote becomes "AB-CD-EF-12-34-56".
  const BD_ADDR local = {1, 2, 3, 4, 5, 6};
  const BD_ADDR remote = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};
  for (const auto& c : cases) {
    OsSpecific& layer = Layer(c.version);
    // The settings key is created before SetMasterRole writes into it.
    CreateKey(c.settings_key);
    layer.SetMasterRole(false, true);
    // With force set to true, ForceBeingMaster is stored as the single byte 1.
    EXPECT_EQ(Value(c.settings_key, "ForceBeingMaster").data, std::vector<std::uint8_t>{1});
    // Both flags start opposite to the expected values, so GetMasterRole must overwrite each one.
    bool try_master = true;
    bool force_master = false;
    layer.GetMasterRole(&try_master, &force_master);
    EXPECT_FALSE(try_master);
    EXPECT_TRUE(force_master);
    layer.SetCoD({0x0C, 0x01, 0x02});
    std::array<std::uint8_t, 3> cod{};
    layer.GetCoD(&cod);
    EXPECT_EQ(cod, (std::array<std::uint8_t, 3>{0x0C, 0x01, 0x02}));
    // ServiceURL reads as empty until the value exists. On 9x it comes from the same key as the
    // settings.
    EXPECT_EQ(layer.GetServiceURL(), "");
    Set(c.url_key, "ServiceURL", RegValue::Text("http://service.example/"));
    EXPECT_EQ(layer.GetServiceURL(), "http://service.example/");

    EXPECT_EQ(layer.GetSecurityKeyPath(), c.security_key);
    layer.StoreDeviceName(local, remote, "Nokia 6310");
    // The stored name only appears in the listing once this LinkKey exists under security path,
    // local text, remote text.
    Set(std::string(c.security_key) + "\\06-05-04-03-02-01\\AB-CD-EF-12-34-56", "LinkKey",
        RegValue::Binary(std::vector<std::uint8_t>(16, 1)));
    EXPECT_EQ(layer.ListPairings(local),
              (std::vector<Pairing>{{"AB-CD-EF-12-34-56", "Nokia 6310"}}));
    EXPECT_TRUE(layer.DeletePairing(local, "AB-CD-EF-12-34-56"));
    EXPECT_TRUE(layer.ListPairings(local).empty());
  }
}

TEST_F(OsSpecificTest, PortRecordsGoThroughTheFamilysStore) {
  const struct {
    OsVersionTests version;
    Family family;
    const char* record_key;
  } cases[] = {
      {kNt5, Family::kWindows2000, "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4"},
      {kWin9x, Family::kWin9x, "Enum\\BLUETOOTH\\COM\\0001"},
  };
  for (const auto& c : cases) {
    // The family's driver keys must be in place before records are written under them.
    InstallDriverKeys(registry_, c.family);
    OsSpecific& layer = Layer(c.version);
    TvCOMInfo record = SampleRecord("COM5");
    ASSERT_TRUE(layer.InstallService(record, false));
    // NT5 stores COM5 under COMM\4, which is the port number minus one. 9x stores its first record
    // as instance 0001.
    EXPECT_EQ(Value(c.record_key, "PORTNAME").AsText(), "COM5");
    // Security is changed before the update so the read-back shows that the update persisted it.
    record.Security = 0;
    EXPECT_TRUE(layer.UpdateInstallInfo("COM5", record));
    TvCOMInfo read;
    ASSERT_TRUE(layer.GetInstallInfo("COM5", &read));
    EXPECT_EQ(read, record);
    EXPECT_EQ(layer.GetAllInstallInfo().size(), 1u);
    layer.DeInstallService("COM5");
    // DeInstallService removes the whole record key.
    EXPECT_FALSE(KeyExists(c.record_key));
  }
}

}  // namespace
}  // namespace vornik
