// Starts the real kolvo-sim on a fresh root and drives it with the program's own link, driver
// requests, port records and helper library.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "driver/driver_context.h"
#include "link/async_comm.h"
#include "link/c99_sender.h"
#include "link/read_c99.h"
#include "link/recording_link_host.h"
#include "osspecific/driver_interface.h"
#include "osspecific/nt_port_record_store.h"
#include "platform/device_control.h"
#include "platform/eventually.h"
#include "platform/fake_event_loop.h"
#include "platform/mirel_api.h"
#include "platform/process_spawn.h"
#include "platform/registry.h"
#include "platform/root_dir.h"
#include "platform/serial_port.h"
#include "platform/service_state_store.h"
#include "platform/temp_root.h"
#include "sdp/uuid.h"
#include "sim/ctl_command.h"
#include "sim/default_scenario.h"
#include "sim/scenario_parser.h"
#include "ui/fake_ui_services.h"

namespace vornik::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

using vornik::testing::Eventually;

// True once the process has ended and been collected (the spawner reaps its children itself).
bool Ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Reads the first two bytes as a big-endian opcode, so {0x03, 0xF6, ...} gives 0x03F6. at() throws
// std::out_of_range on a message shorter than two bytes, which fails the test rather than reading
// past the end.
std::uint16_t OpcodeOf(const Bytes& message) {
  return static_cast<std::uint16_t>((message.at(0) << 8) | message.at(1));
}

// The HCI event code of a 1005 message, else 0.
std::uint8_t EventOf(const Bytes& message) {
  // Byte 4 is the first byte after the 4-byte header. Messages with any other opcode give 0, so
  // they never match a real event code.
  return OpcodeOf(message) == C99OC_HCI_EVENT ? message.at(4) : 0;
}

// Collects bytes from `at` up to a NUL or the end of the buffer. A missing terminator yields the
// rest of the message, and an `at` past the end yields an empty string.
std::string TextAt(const Bytes& bytes, std::size_t at) {
  std::string text;
  while (at < bytes.size() && bytes[at] != 0) text += static_cast<char>(bytes[at++]);
  return text;
}

class KolvoSimEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    ::setenv("VORNIK_WINDOWS", "2000", 1);
    const std::vector<std::string> argv = {KOLVO_SIM_BINARY, "--root", root_.path().string(),
                                           "--time-scale",   "40",     "--trace",
                                           trace_.string()};
    ASSERT_EQ(SpawnProcess(argv, &pid_), kErrorSuccess);
    // A state request that succeeds shows the control socket is up. Requests sent earlier would
    // find no socket.
    ASSERT_TRUE(Eventually([&] { return Ctl({"state"}).error == kErrorSuccess; }));
  }

  void TearDown() override {
    // A test that has already stopped the simulator sets pid_ to 0, so nothing is signalled twice.
    if (pid_ <= 0) return;
    // After a failure: let the simulator clean up before the root goes.
    ::kill(pid_, SIGTERM);
    // The result is ignored. Teardown only gives the process time to remove its files before root_
    // deletes the directory.
    Eventually([&] { return Ended(pid_); });
  }

  // A new client is opened for each request, so this keeps working after the socket has been
  // removed and made again.
  DeviceControlReply Ctl(const std::vector<std::string>& words) const {
    const DeviceControlClient client(DevicePath(root_.path(), "kolvo-sim.ctl"));
    return client.Request(kCtlRequestCode, EncodeCtlWords(words), kCtlReplyCapacity);
  }

  // Runs the program's loop until a delivered message satisfies `wanted`; that message.
  template <typename Predicate>
  Bytes WaitForMessage(Predicate wanted) {
    Bytes found;
    // Every pass scans all messages recorded so far, including those from earlier steps. That is
    // why tests clear host_.messages first whenever an older message could match. If the loop
    // stops without a match, the result stays empty.
    loop_.RunUntil([&] {
      for (const Bytes& message : host_.messages) {
        if (wanted(message)) {
          found = message;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // root_ is declared before trace_ because members initialise in declaration order and trace_ is
  // built from root_'s path.
  TempRoot root_;
  std::filesystem::path trace_ = root_.path() / "trace.txt";
  pid_t pid_ = 0;
  FakeEventLoop loop_;
  FakeUiServices ui_;
  testing::RecordingLinkHost host_;
};

TEST_F(KolvoSimEndToEndTest, ServesTheProgramOnEveryRoad) {
  const Scenario scenario = *ParseScenario(DefaultScenarioJson()).scenario;
  std::uint32_t error = 0;
  // The channel, reader and sender all use the COM99 device under the root. `error` carries the
  // open failure code for the assertion message.
  std::unique_ptr<TAsyncComm> channel = std::make_unique<TAsyncComm>(
      SerialPort::Open(DevicePath(root_.path(), "COM99"), &error), loop_, ui_, host_);
  ASSERT_TRUE(channel->IsOpen()) << error;
  auto reader = std::make_unique<TReadC99>(*channel, loop_, host_);
  C99Sender sender(channel);
  DriverInterface driver(ui_);
  driver.Open(OpenDriverDevice(root_.path(), kChannelDevice));

  // Start-up: the driver requests, then the initial C99 messages.
  ASSERT_TRUE(driver.StartSetup());
  EXPECT_EQ(driver.ReadFirmwareVersion(), scenario.adapter.firmware);
  EXPECT_EQ(driver.GetSecurityMode(), 0u);
  EXPECT_EQ(driver.GetPin(), "0000");
  // Four HCI commands, then the HCRP query and the start-up request, make six requests answered in
  // order. That is why six messages are expected and index 4 holds the HCRP answer.
  for (std::uint16_t hci_opcode : {0x1009, 0x0C14, 0xFC0F, 0x1003})
    sender.SendHciCommand(hci_opcode);
  sender.SendQueryHcrp();
  sender.SendStartup();
  const Bytes state =
      WaitForMessage([](const Bytes& m) { return OpcodeOf(m) == C99OC_STACK_STATE; });
  EXPECT_EQ(state, (Bytes{0x03, 0xF6, 0x00, 0x01, 0x00}));
  ASSERT_EQ(host_.messages.size(), 6u);
  // The first answer carries the adapter address from byte 10 to its end, in the same byte order
  // as the scenario's BD_ADDR.
  EXPECT_EQ(Bytes(host_.messages[0].begin() + 10, host_.messages[0].end()),
            Bytes(scenario.adapter.address.begin(), scenario.adapter.address.end()));
  EXPECT_EQ(TextAt(host_.messages[1], 10), scenario.adapter.name);
  EXPECT_TRUE(IsHcrpSupportAnswer(std::span(host_.messages[4]).subspan(4)));

  // A malformed message is refused, and the driver goes on.
  host_.messages.clear();
  // Opcode 0x0002 with a zero length field and no payload.
  const std::uint8_t unknown[] = {0x00, 0x02, 0x00, 0x00};
  sender.TlWrite(unknown);
  EXPECT_FALSE(
      WaitForMessage([](const Bytes& m) { return OpcodeOf(m) == C99OC_UNKNOWN_OPCODE; }).empty());

  // An inquiry reports every device in range.
  host_.messages.clear();
  sender.SetInquiryDuration(10);
  sender.SendInquiry();
  // Event 0x01 ends the wait. The 0x02 events collected before it are then read, and each of them
  // lists addresses.
  WaitForMessage([](const Bytes& m) { return EventOf(m) == 0x01; });
  std::set<BD_ADDR> found;
  for (const Bytes& message : host_.messages) {
    if (EventOf(message) != 0x02) continue;
    // Byte 6 holds the entry count. Entries are 14 bytes long starting at byte 7, and each begins
    // with its 6-byte address; for example, entry 2 starts at 7 + 28 = 35.
    for (std::size_t i = 0; i < message.at(6); ++i) {
      BD_ADDR address;
      std::copy_n(message.begin() + 7 + 14 * static_cast<std::ptrdiff_t>(i), 6, address.begin());
      found.insert(address);
    }
  }
  std::set<BD_ADDR> in_range;
  for (const ScenarioDevice& device : scenario.devices) {
    if (InRange(device, 0)) in_range.insert(device.address);
  }
  EXPECT_EQ(found, in_range);
  // At least one scenario device must be out of range at time 0; otherwise the equality above
  // would not show that the inquiry filters.
  EXPECT_LT(in_range.size(), scenario.devices.size());

  // A name request gives the scripted name, in UTF-8.
  const BD_ADDR office = {0x90, 0x3C, 0x7A, 0xF2, 0x50, 0x00};
  sender.SendRemoteNameRequest(office, 1, 0);
  const Bytes name = WaitForMessage([](const Bytes& m) { return EventOf(m) == 0x07; });
  // The name text starts at offset 13. The expected name has non-ASCII letters, so its UTF-8 bytes
  // are compared exactly.
  EXPECT_EQ(TextAt(name, 13), "Büro-PC Müller");

  // A service query gives the scripted services.
  host_.messages.clear();
  // 0x0014 is the opcode and 0x0017 = 23 the payload length. The resize pads the payload with
  // zeros to 23 bytes after the 4-byte header.
  Bytes query = {0x00, 0x14, 0x00, 0x17, 0xA1, 0xC4, 0x51, 0xEE, 0x02, 0x00};
  query.resize(4 + 23, 0);
  sender.TlWrite(query);
  const Bytes complete =
      WaitForMessage([](const Bytes& m) { return OpcodeOf(m) == C99OC_SDP_COMPLETE; });
  EXPECT_EQ(Bytes(complete.end() - 2, complete.end()), (Bytes{0x00, 0x00}));
  std::vector<std::string> services;
  for (const Bytes& message : host_.messages) {
    // Each found service's name text starts 32 bytes into its payload, after the 4-byte header;
    // ElementsAre below also checks their arrival order.
    if (OpcodeOf(message) == C99OC_SDP_SERVICE_FOUND) services.push_back(TextAt(message, 4 + 32));
  }
  EXPECT_THAT(services, ::testing::ElementsAre("Dial-up networking", "Fax", "OBEX Object Push",
                                               "Voice Gateway"));

  // A virtual port passes bytes both ways, and its counters show in the port status.
  Registry registry(root_.path());
  // The registry and store work on the simulator's root. After InstallService, RenumeratePorts is
  // what makes COM5 appear.
  NtPortRecordStore store(registry, ui_, true);
  TvCOMInfo record;
  record.Reset();
  record.BD_ADDR = {0x03, 0x6F, 0xE9, 0xDC, 0x10, 0x00};
  record.PSM = 3;
  record.SCN = 3;
  record.UUID = UuidFrom16(0x1101);
  record.ServiceName = "Serial Port";
  record.DeviceDesc = "Notebook Anna";
  record.PORTNAME = "COM5";
  ASSERT_TRUE(store.InstallService(record, true));
  ASSERT_TRUE(driver.RenumeratePorts());
  const std::filesystem::path com5 = DevicePath(root_.path(), "COM5");
  // The port node shows up asynchronously after renumeration, so the test polls for it.
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(com5); }));
  std::unique_ptr<SerialPort> application = SerialPort::Open(com5, &error);
  ASSERT_TRUE(application) << error;
  const std::string hello = "Hallo Welt";
  EXPECT_EQ(application->Write({reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()})
                .status,
            IoStatus::kOk);
  Bytes echo(hello.size());
  ASSERT_EQ(application->Read(echo).status, IoStatus::kOk);
  EXPECT_EQ(std::string(echo.begin(), echo.end()), hello);
  const Bytes status = driver.GetVcomStatus().value_or(Bytes{});
  ASSERT_GE(status.size(), 8u);
  Bytes entry;
  // The status is an 8-byte header followed by 32-byte entries. The loop keeps the last entry
  // whose byte 0 is 0 and whose bytes 2 and 3 read 5, low byte first, matching COM5.
  for (std::size_t at = 8; at + 32 <= status.size(); at += 32) {
    if (status[at] == 0 && status[at + 2] == 5 && status[at + 3] == 0) {
      entry.assign(status.begin() + static_cast<std::ptrdiff_t>(at),
                   status.begin() + static_cast<std::ptrdiff_t>(at + 32));
    }
  }
  ASSERT_EQ(entry.size(), 32u);
  EXPECT_EQ(entry[4], 2);              // connected
  EXPECT_EQ(entry[8], hello.size());   // bytes received
  EXPECT_EQ(entry[12], hello.size());  // bytes sent
  // Bytes 16 to 21 of the entry hold the remote address.
  EXPECT_EQ(Bytes(entry.begin() + 16, entry.begin() + 22),
            Bytes(record.BD_ADDR.begin(), record.BD_ADDR.end()));

  // The helper library's callbacks reach a registered program.
  std::atomic<bool> tray_shown = false;
  MirelApi library(DevicePath(root_.path(), "MIRELAPI.ctl"));
  ASSERT_TRUE(library._RegisterService(
      true, {[] {}, [] {}, [](bool) {}, [&] { tray_shown = true; }, [] {}, [] {}}));
  // The callback request is polled until the simulator accepts it. A second poll then waits for
  // the tray callback, which sets an atomic flag from outside the test's thread.
  EXPECT_TRUE(Eventually([&] { return Ctl({"callback", "4"}).error == kErrorSuccess; }));
  EXPECT_TRUE(Eventually([&] { return tray_shown.load(); }));
  const DeviceControlReply described = Ctl({"state"});
  EXPECT_THAT(std::string(described.output.begin(), described.output.end()),
              HasSubstr("helper library: registered (Windows 2000)"));

  // They are released in this order because the reader holds a reference to *channel and must go
  // first. All ports are closed before the simulator is stopped.
  application.reset();
  reader.reset();
  channel.reset();

  // SIGTERM removes everything the simulator made and stops the driver service; both are done
  // once the process has ended.
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  ASSERT_TRUE(Eventually([&] { return Ended(pid_); }));
  // Zeroed so TearDown does not signal a process that has already ended.
  pid_ = 0;
  // symlink_status is used so that a port left behind as a dangling link still counts as existing;
  // plain exists would follow the link and report false.
  for (const char* name : {"COM99", "COM99.ctl", "COM5", "MIRELAPI.ctl", "kolvo-sim.ctl"}) {
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(DevicePath(root_.path(), name))))
        << name;
  }
  // Starting from kRunning shows that Query really wrote the stopped state.
  ServiceState service = ServiceState::kRunning;
  EXPECT_EQ(ServiceStateStore(root_.path()).Query("Kolvo", &service), kErrorSuccess);
  EXPECT_EQ(service, ServiceState::kStopped);

  std::ifstream trace(trace_);
  std::stringstream lines;
  lines << trace.rdbuf();
  // Sent lines start with '>' and received ones with '<'. The first line is the 0x1009 HCI
  // command, wrapped as opcode 0x0004 with a length of 4. The second is the stack state answer
  // checked above.
  EXPECT_THAT(lines.str(), HasSubstr("> 00 04 00 04 10 09 00 00\n"));
  EXPECT_THAT(lines.str(), HasSubstr("< 03 F6 00 01 00\n"));
}

TEST_F(KolvoSimEndToEndTest, RemovingTheCardTakesCom99AwayUntilItIsBack) {
  const std::filesystem::path com99 = DevicePath(root_.path(), "COM99");
  const std::filesystem::path com99_ctl = DevicePath(root_.path(), "COM99.ctl");
  ASSERT_EQ(Ctl({"remove-card"}).error, kErrorSuccess);
  EXPECT_TRUE(Eventually([&] {
    // COM99 is a link, so symlink_status checks the link itself; the control socket is checked
    // with plain exists.
    return !std::filesystem::exists(std::filesystem::symlink_status(com99)) &&
           !std::filesystem::exists(com99_ctl);
  }));
  // A second removal is refused while the card is out.
  EXPECT_NE(Ctl({"remove-card"}).error, kErrorSuccess);

  ASSERT_EQ(Ctl({"insert-card"}).error, kErrorSuccess);
  // Only the control socket is waited for. The driver setup and the opening of COM99 then show the
  // card is usable again.
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(com99_ctl); }));
  DriverInterface driver(ui_);
  driver.Open(OpenDriverDevice(root_.path(), kChannelDevice));
  EXPECT_TRUE(driver.StartSetup());
  std::uint32_t error = 0;
  EXPECT_TRUE(SerialPort::Open(com99, &error)) << error;
}

}  // namespace
}  // namespace vornik::sim
