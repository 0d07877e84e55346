/*
 * Tests DbusVornikClient against a private session bus run by FakeProgramBus. Each test scripts
 * objects, properties and ports on that bus, starts the scripted program, connects a client
 * through the fixture and checks what the client reads or returns. The tests cover the order in
 * which objects come back, how values of an unexpected type are treated, how program errors and an
 * absent object are reported, and the status every call gives when nothing holds the program's
 * name. Start() must follow all Property() calls, because Start only registers the properties
 * given before it.
 */
#include "vornikctl/dbus_vornik_client.h"

#include <gtest/gtest.h>

#include "vornikctl/fake_program_bus.h"

namespace vornik::ctl {
namespace {

using Kind = CallStatus::Kind;

// The path of the scripted program's object manager; every object path below is built from it.
const std::string kRoot = "/de/vornik/Vornik1";
const std::string kT68i = kRoot + "/device/dev_00_80_37_1F_22_5B";

// gtest builds a fresh fixture for each test, so each test gets its own daemon and its own
// registered objects.
class DbusVornikClientTest : public ::testing::Test {
 protected:
  // A daemon that failed to spawn, or a bus that never answered, stops the test before any client
  // connects.
  void SetUp() override { ASSERT_TRUE(bus_.ready()) << "no private session bus"; }

  // EXPECT rather than ASSERT lets this helper return a value. On failure it prints the status
  // message and hands back null, which each test then checks with ASSERT_NE.
  std::unique_ptr<DbusVornikClient> Connect() {
    CallStatus status;
    auto client = DbusVornikClient::Connect(&status);
    EXPECT_NE(client, nullptr) << status.message;
    return client;
  }

  FakeProgramBus bus_;
};

TEST_F(DbusVornikClientTest, ReadsTheObjectManagersListInTheProgramsOrder) {
  const std::string adapter = "de.vornik.Vornik1.Adapter";
  // The adapter has its own path under the root, with a Name and a Searching flag.
  bus_.Property(kRoot + "/adapter", adapter, "Name", std::string("Kolvo"));
  bus_.Property(kRoot + "/adapter", adapter, "Searching", true);
  const std::string interface = "de.vornik.Vornik1.Device";
  bus_.Property(kT68i, interface, "Address", std::string("00-80-37-1F-22-5B"));
  bus_.Property(kT68i, interface, "Name", std::string("T68i"));
  // Class and ConnectionState are offered as unsigned 32-bit values, the type the test expects;
  // the next test covers a different type.
  bus_.Property(kT68i, interface, "Class", std::uint32_t{0x52020C});
  bus_.Property(kT68i, interface, "ConnectionState", std::uint32_t{2});
  bus_.Property(kT68i, interface, "Installed", true);
  // Listed by path, "service10" comes before "service2"; the program's order is their number.
  for (const auto& [number, name] : std::map<std::string, std::string>{{"10", "Zehn"}, {"2", "Zwei"}, {"1", "Eins"}}) {
    // Each service names its device by object path in Device; the test expects all three services
    // under that one device.
    const std::string path = kT68i + "/service" + number;
    bus_.Property(path, "de.vornik.Vornik1.Service", "Name", name);
    bus_.Property(path, "de.vornik.Vornik1.Service", "Device", sdbus::ObjectPath(kT68i));
  }
  // Two ports and, below, one own service: the test expects them together in objects.ports, with
  // own services marked and ordered by the number in their name (COM2, COM3, COM10).
  for (const std::string port : {"COM10", "COM2"}) {
    bus_.Property(kRoot + "/port/" + port, "de.vornik.Vornik1.Port", "Name", port);
    bus_.Property(kRoot + "/port/" + port, "de.vornik.Vornik1.Port", "DevicePath", "/r/devices/" + port);
  }
  bus_.Property(kRoot + "/ownservice/COM3", "de.vornik.Vornik1.OwnService", "Name", std::string("COM3"));
  bus_.Property(kRoot + "/ownservice/COM3", "de.vornik.Vornik1.OwnService", "DevicePath", std::string("/r/devices/COM3"));
  bus_.Property(kRoot + "/connection/COM2", "de.vornik.Vornik1.Connection", "Port", std::string("COM2"));
  bus_.Property(kRoot + "/connection/COM2", "de.vornik.Vornik1.Connection", "Cells",
                std::map<std::string, std::string>{{"Status", "Verbunden"}});
  const std::string pairing = kRoot + "/pairing/dev_00_02_EE_51_C4_A1";
  bus_.Property(pairing, "de.vornik.Vornik1.Pairing", "Address", std::string("00-02-EE-51-C4-A1"));
  bus_.Property(pairing, "de.vornik.Vornik1.Pairing", "Name", std::string("Nokia 6310i"));
  // An empty list registers no Uninstall/Test port objects, so only the properties above are
  // served.
  bus_.Start({});
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  ProgramObjects objects;
  ASSERT_TRUE(client->Objects(&objects).ok());

  EXPECT_EQ(objects.adapter.name, "Kolvo");
  EXPECT_TRUE(objects.adapter.searching);
  ASSERT_EQ(objects.devices.size(), 1u);
  const DeviceRecord& device = objects.devices[0];
  EXPECT_EQ(device.path, kT68i);
  EXPECT_EQ(device.name, "T68i");
  EXPECT_EQ(device.device_class, 0x52020Cu);
  EXPECT_EQ(device.connection_state, 2u);
  EXPECT_TRUE(device.installed);
  std::vector<std::string> services;
  for (const ServiceRecord& service : device.services) services.push_back(service.name);
  // Sorted by the number after "service": 1, 2, 10.
  EXPECT_EQ(services, (std::vector<std::string>{"Eins", "Zwei", "Zehn"}));

  std::vector<std::string> ports;
  for (const PortRecord& port : objects.ports) ports.push_back(port.name + (port.own ? " own " : " ") + port.device_path);
  EXPECT_EQ(ports, (std::vector<std::string>{"COM2 /r/devices/COM2", "COM3 own /r/devices/COM3", "COM10 /r/devices/COM10"}));
  ASSERT_EQ(objects.connections.size(), 1u);
  EXPECT_EQ(objects.connections[0].cells, (std::map<std::string, std::string>{{"Status", "Verbunden"}}));
  ASSERT_EQ(objects.pairings.size(), 1u);
  EXPECT_EQ(objects.pairings[0].name, "Nokia 6310i");
}

TEST_F(DbusVornikClientTest, AValueOfAnotherTypeThanTheInterfaceSaysIsLeftEmpty) {
  const std::string device = "de.vornik.Vornik1.Device";
  bus_.Property(kT68i, device, "Address", std::string("00-80-37-1F-22-5B"));
  // These four properties each carry a type other than the one their field expects, while Address
  // is correct, so the device is still read.
  bus_.Property(kT68i, device, "Name", std::uint32_t{7});
  bus_.Property(kT68i, device, "Class", std::string("0x52020C"));
  bus_.Property(kT68i, device, "Installed", std::vector<double>{1.0, 2.0});
  // A signed -1 does not become a large unsigned number; the field stays at 0.
  bus_.Property(kT68i, device, "ConnectionState", std::int32_t{-1});
  bus_.Start({});
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  ProgramObjects objects;
  ASSERT_TRUE(client->Objects(&objects).ok());
  ASSERT_EQ(objects.devices.size(), 1u);
  EXPECT_EQ(objects.devices[0].address, "00-80-37-1F-22-5B");
  EXPECT_EQ(objects.devices[0].name, "");
  EXPECT_EQ(objects.devices[0].device_class, 0u);
  EXPECT_FALSE(objects.devices[0].installed);
  EXPECT_EQ(objects.devices[0].connection_state, 0u);
}

TEST_F(DbusVornikClientTest, TheProgramsErrorsKeepTheirNameAndTextAndAMissingObjectIsNotFound) {
  // COM5 gets the scripted Uninstall and Test methods; COM6 is never registered.
  bus_.Start({"COM5"});
  auto client = Connect();
  ASSERT_NE(client, nullptr);

  // Without confirmation the scripted Uninstall throws the Question error, and the client must
  // pass its error name and full text through unchanged.
  const CallStatus asked = client->UninstallPort("COM5", false);
  EXPECT_EQ(asked.kind, Kind::kProgramError);
  EXPECT_EQ(asked.name, kErrorQuestion);
  EXPECT_EQ(asked.message, "Sind Sie sicher, daß Sie den Dienst\n    \"COM5\"\ndeinstallieren wollen?");
  EXPECT_TRUE(client->UninstallPort("COM5", true).ok());

  // Preset to the opposite of the program's answer, so the checks prove that TestPort overwrote
  // both fields.
  TestResult result{true, ""};
  EXPECT_TRUE(client->TestPort("COM5", &result).ok());
  EXPECT_FALSE(result.connected);
  EXPECT_EQ(result.message, "Die Verbindung konnte nicht aufgebaut werden.");
  // The bus records calls on its own thread; Calls() reads them under its mutex.
  EXPECT_EQ(bus_.Calls(), (std::vector<std::string>{"Uninstall COM5", "Uninstall COM5 confirmed", "Test COM5"}));

  // No object exists at the COM6 port path, so the call fails as not found rather than as a
  // question.
  const CallStatus missing = client->UninstallPort("COM6", true);
  EXPECT_EQ(missing.kind, Kind::kProgramError);
  EXPECT_EQ(missing.name, kErrorNotFound);
}

// Start() is never called, so no connection holds de.vornik.Vornik1. The client still connects to
// the bus, and every call, whether it reads objects or registers an agent, reports kNotRunning.
TEST_F(DbusVornikClientTest, WithoutTheProgramEveryCallSaysItDoesNotRun) {
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  ProgramObjects objects;
  EXPECT_EQ(client->Objects(&objects).kind, Kind::kNotRunning);
  EXPECT_EQ(client->StartSearch().kind, Kind::kNotRunning);
  EXPECT_EQ(client->RegisterAgent().kind, Kind::kNotRunning);
}

}  // namespace
}  // namespace vornik::ctl
