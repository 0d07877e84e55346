// Plays a whole afternoon of the radio environment through the real kolvo-sim at a high time
// scale, with the test as the program: raw C99 bytes on COM99, an application on the own-service
// port, answers to the PIN and authorization requests, the registry as the driver leaves it.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/eventually.h"
#include "platform/process_spawn.h"
#include "platform/registry.h"
#include "platform/root_dir.h"
#include "platform/service_state_store.h"
#include "platform/temp_root.h"
#include "platform/unique_fd.h"
#include "vornik_reg/reg_file.h"

namespace vornik::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// 13:00 to 17:00 in virtual seconds; at this scale the afternoon lasts 7.2 real seconds in a
// release build (and as many times longer as a sanitizer slows the build: the test must hold
// COM99 before the phone connects at 1.8 s). The phone's connection stands for 2.7 of them, so
// that its traffic flows even when a loaded machine is slow to answer the PIN and authorization
// questions.
constexpr int kTimeScale = 2000;
// The timeline's at values are virtual seconds after 13:00, so the connect at 3600 falls at 14:00
// and stop-service at 14400 at 17:00. The adapter's PIN is empty, and the loop below supplies the
// phone's PIN Bär1 when asked. The notebook is in range from 100000 ms but arrives only at 1800 s.
constexpr char kAfternoon[] = R"({
  "adapter": {"address": "00-10-60-A3-7B-21", "security_mode": 5, "pin": "",
              "request_timeout": 36000, "system_ports": ["COM1", "COM2", "LPT1"]},
  "devices": [
    {"address": "00-0A-3A-12-34-56", "name": "Handy", "pin": "Bär1", "inquiry_response_ms": 300},
    {"address": "00-20-E0-4A-11-8C", "name": "Notebook", "in_range": [{"from": 100000}],
     "inquiry_response_ms": 700}
  ],
  "timeline": [
    {"at": 1800, "do": "arrive 00-20-E0-4A-11-8C"},
    {"at": 3600, "do": "connect 00-0A-3A-12-34-56 COM8"},
    {"at": 3700, "do": "traffic COM8 in 4000"},
    {"at": 9000, "do": "link-loss 00-0A-3A-12-34-56"},
    {"at": 10800, "do": ["rename", "00-20-E0-4A-11-8C", "Notebook Anna"]},
    {"at": 12600, "do": "leave 00-20-E0-4A-11-8C"},
    {"at": 14400, "do": "stop-service"}
  ]
})";

// Opcodes of the messages the driver sends on COM99, read big-endian from a message's first two
// bytes.
constexpr std::uint16_t kPinRequest = 1008;
constexpr std::uint16_t kAuthorizationRequest = 1009;
constexpr std::uint16_t kTextMessage = 1015;
constexpr std::uint16_t kHciEvent = 1005;
// The address 00-0A-3A-12-34-56 with its six bytes reversed.
const Bytes kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // HCI byte order

// Reads a big-endian 16-bit value: 03 F0 gives 1008. at() throws on a short buffer instead of
// reading past it.
std::uint16_t Be16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes.at(at) << 8) | bytes.at(at + 1));
}

// Frames a message as two opcode bytes and two length bytes, both big-endian, followed by the
// payload. A 24-byte PIN reply under opcode 6 starts 00 06 00 18.
Bytes Message(std::uint16_t opcode, const Bytes& payload) {
  Bytes message = {static_cast<std::uint8_t>(opcode >> 8), static_cast<std::uint8_t>(opcode),
                   static_cast<std::uint8_t>(payload.size() >> 8),
                   static_cast<std::uint8_t>(payload.size())};
  message.insert(message.end(), payload.begin(), payload.end());
  return message;
}

// The program's end of COM99: whole messages in, bytes out.
class Channel {
 public:
  // Opens without making the port a controlling terminal and without blocking, so reads return at
  // once when nothing waits.
  explicit Channel(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  bool valid() const { return fd_.valid(); }

  void Write(const Bytes& bytes) const {
    // In this void helper, a short or failed write ends the call and marks the test failed.
    ASSERT_EQ(::write(fd_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next whole message, or empty when none came before `deadline`.
  std::optional<Bytes> Next(Clock::time_point deadline) {
    for (;;) {
      // A message is complete once the four header bytes and the announced payload are buffered.
      // It is cut from the front, and any bytes after it stay for the next call.
      if (buffer_.size() >= 4 && buffer_.size() >= 4u + Be16(buffer_, 2)) {
        const auto end = buffer_.begin() + 4 + Be16(buffer_, 2);
        Bytes message(buffer_.begin(), end);
        buffer_.erase(buffer_.begin(), end);
        return message;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The remaining time is recomputed on each pass. A poll that times out or is interrupted
      // leads back here, and the wait ends at the deadline.
      if (left.count() <= 0) return std::nullopt;
      pollfd entry{fd_.get(), POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t chunk[4096];
      // A failed or empty read adds nothing, and the loop polls again.
      const ssize_t got = ::read(fd_.get(), chunk, sizeof chunk);
      if (got > 0) buffer_.insert(buffer_.end(), chunk, chunk + got);
    }
  }

 private:
  UniqueFd fd_;
  Bytes buffer_;
};

// The simulator as a process below a fresh root, with the own service on COM8 in its registry.
class KolvoSimProcessTest : public ::testing::Test {
 protected:
  // Sets the environment variable first, then applies the fixture's .reg edits to a registry below
  // the test's root before any simulator starts. A decode, parse or apply failure stops the test
  // in SetUp.
  void SetUp() override {
    ::setenv("VORNIK_WINDOWS", "2000", 1);
    // The own service on COM8, as the program would have stored it.
    std::ifstream fixture(std::string(DRIVER_FIXTURES) + "/own_service_com8_nt.reg", std::ios::binary);
    std::stringstream text;
    text << fixture.rdbuf();
    RegFileError error;
    const std::optional<std::string> decoded = DecodeRegFile(text.str());
    ASSERT_TRUE(decoded);
    const std::optional<std::vector<RegEdit>> edits = ParseRegFile(*decoded, &error);
    ASSERT_TRUE(edits) << error.line << ": " << error.message;
    Registry registry(root_.path(), RegText::kUtf8);
    ASSERT_EQ(registry.Apply(*edits), kErrorSuccess);
  }

  void Start(std::string_view scenario_json, std::string_view time_scale) {
    const std::filesystem::path scenario = root_.path() / "scenario.json";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the simulator is spawned.
    std::ofstream(scenario) << scenario_json;
    const std::vector<std::string> argv = {KOLVO_SIM_BINARY, "--root", root_.path().string(),
                                           "--scenario", scenario.string(), "--time-scale",
                                           std::string(time_scale)};
    ASSERT_EQ(SpawnProcess(argv, &pid_), kErrorSuccess);
  }

  void TearDown() override {
    // A simulator still running at the end gets SIGTERM and up to 10 s to go.
    if (pid_ > 0 && !Exited(Clock::now())) {
      ::kill(pid_, SIGTERM);
      Exited(Clock::now() + std::chrono::seconds(10));
    }
  }

  // Whether the simulator ended by `deadline` (the spawner reaps it, so it is simply gone).
  bool Exited(Clock::time_point deadline) {
    for (;;) {
      // Signal 0 only probes; a failure means the process no longer exists. Clearing pid_ keeps
      // TearDown from signalling a reused process id.
      if (::kill(pid_, 0) != 0) {
        pid_ = 0;
        return true;
      }
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits until the device's path exists.
  bool Appears(const std::filesystem::path& path, Clock::time_point deadline) const {
    // The error_code overload keeps a failing check from throwing; the path then counts as not
    // there yet.
    std::error_code ignored;
    while (!std::filesystem::exists(path, ignored)) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // status stays -1 in three cases: the pipes fail, the spawn fails, or the child does not exit
  // normally.
  struct CtlRun {
    int status = -1;  // the exit status of `kolvo-sim ctl`
    std::string out;
    std::string err;
  };
  // Runs `kolvo-sim ctl` as a person would.
  CtlRun RunCtl(const std::vector<std::string>& words) const {
    std::vector<std::string> argv = {KOLVO_SIM_BINARY, "--root", root_.path().string(), "ctl"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    // posix_spawn takes mutable char pointers ending in nullptr. These point into argv, which
    // outlives the spawn.
    for (std::string& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    int out_pipe[2];
    int err_pipe[2];
    CtlRun run;
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to the write ends of the two pipes.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    // The parent closes its write ends so that each read below sees end-of-file once the child has
    // exited. After a failed spawn it sees end-of-file at once.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    const auto drain = [](int fd, std::string* text) {
      char chunk[4096];
      for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text->append(chunk, got);
      ::close(fd);
    };
    // stdout is read to its end before stderr is read.
    drain(out_pipe[0], &run.out);
    drain(err_pipe[0], &run.err);
    int status = 0;
    // The child is waited for only after both pipes are drained. The exit status is recorded only
    // for a normal exit.
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
    }
    return run;
  }

  TempRoot root_;
  pid_t pid_ = 0;
};

using KolvoSimAfternoonTest = KolvoSimProcessTest;

TEST_F(KolvoSimAfternoonTest, PlaysAWholeAfternoonInSeconds) {
  // The slowdown divides the time scale and multiplies the deadline, so a slowdown of 4 gives
  // scale 500 and a 120 s budget.
  const int slowdown = vornik::testing::Slowdown();
  Start(kAfternoon, std::to_string(kTimeScale / slowdown));
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30 * slowdown);
  const std::filesystem::path com99 = DevicePath(root_.path(), "COM99");
  const std::filesystem::path com8 = DevicePath(root_.path(), "COM8");
  std::error_code ignored;
  // Both device paths must exist before either is opened. Opening COM8 plays the application
  // holding the service.
  ASSERT_TRUE(Appears(com99, deadline) && Appears(com8, deadline));
  Channel program(com99);
  ASSERT_TRUE(program.valid());
  const UniqueFd application(::open(com8.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(application.valid());

  bool pin_asked = false;
  bool authorization_asked = false;
  bool link_lost = false;
  bool notebook_found = false;
  std::size_t traffic_bytes = 0;
  // Each message from the driver is answered as the program would answer it. The loop ends once
  // both the link loss and the notebook have been seen; otherwise it fails at the deadline.
  while (!link_lost || !notebook_found) {
    const std::optional<Bytes> message = program.Next(deadline);
    ASSERT_TRUE(message) << "PIN " << pin_asked << ", authorization " << authorization_asked
                         << ", link loss " << link_lost << ", notebook " << notebook_found;
    std::uint8_t chunk[4096];
    // Drains the application's port on every message; the nonblocking read ends this loop when
    // nothing more waits.
    for (ssize_t got; (got = ::read(application.get(), chunk, sizeof chunk)) > 0;) {
      traffic_bytes += static_cast<std::size_t>(got);
    }
    const std::uint16_t opcode = Be16(*message, 0);
    const Bytes payload(message->begin() + 4, message->end());
    if (opcode == kPinRequest) {
      // The PIN as the program types it: "Bär1" in Windows-1252.
      EXPECT_EQ(payload, kPhone);
      // The reply is the accept flag, the phone's address and the PIN bytes, zero-padded to 24
      // bytes: 1 + 6 + 17.
      Bytes reply = {0x01};
      reply.insert(reply.end(), kPhone.begin(), kPhone.end());
      for (std::uint8_t byte : {0x42, 0xE4, 0x72, 0x31}) reply.push_back(byte);
      reply.resize(24, 0);
      program.Write(Message(6, reply));
      pin_asked = true;
    } else if (opcode == kAuthorizationRequest) {
      EXPECT_TRUE(pin_asked) << "an unpaired device pairs before it is authorized";
      // The reply repeats the requested address, accepts without the always flag, and echoes the
      // request's bytes 6 and 7.
      Bytes reply(payload.begin(), payload.begin() + 6);
      reply.insert(reply.end(), {0x01, 0x00, payload.at(6), payload.at(7)});
      program.Write(Message(7, reply));
      authorization_asked = true;
    } else if (opcode == kTextMessage && Be16(payload, 0) == 2) {
      EXPECT_EQ(Bytes(payload.begin() + 2, payload.end()), kPhone);
      link_lost = true;
      // Between the link loss and the notebook leaving: an inquiry of 5 × 1.28 s finds it.
      program.Write(Message(4, {0x04, 0x01, 0x00, 0x05, 0x33, 0x8B, 0x9E, 0x05, 0x00}));
    } else if (opcode == kHciEvent && payload.at(0) == 0x02 && link_lost) {
      // Reversed, the notebook's address 00-20-E0-4A-11-8C starts with 8C and ends with 00; these
      // bytes sit at payload offsets 3 and 8. Results count only after the link loss, so they come
      // from the inquiry sent above.
      notebook_found |= payload.at(3) == 0x8C && payload.at(8) == 0x00;
    }
  }
  // Checked after the loop, because the loop's condition does not wait for the authorization.
  EXPECT_TRUE(authorization_asked);
  EXPECT_GT(traffic_bytes, 0u);

  // The afternoon ends with the driver service stopping.
  ASSERT_TRUE(Exited(deadline));
  EXPECT_FALSE(std::filesystem::exists(com99, ignored));
  EXPECT_FALSE(std::filesystem::exists(DevicePath(root_.path(), "kolvo-sim.ctl"), ignored));
  ServiceStateStore services(root_.path());
  ServiceState state = ServiceState::kRunning;
  EXPECT_EQ(services.Query("Kolvo", &state), kErrorSuccess);
  EXPECT_EQ(state, ServiceState::kStopped);

  // The pairing and the system's ports, where the program reads them.
  Registry registry(root_.path(), RegText::kUtf8);
  RegKey pairing;
  // The pairing sits under the adapter's address, then the phone's.
  ASSERT_EQ(pairing.Open(registry, RegRoot::HKEY_LOCAL_MACHINE,
                         "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security\\"
                         "00-10-60-A3-7B-21\\00-0A-3A-12-34-56"),
            kErrorSuccess);
  std::vector<std::uint8_t> key;
  EXPECT_EQ(pairing.ReadBinary("LinkKey", &key), kErrorSuccess);
  // A stored link key is 16 bytes long.
  EXPECT_EQ(key.size(), 16u);
  std::string name;
  EXPECT_EQ(pairing.ReadString("DeviceName", &name), kErrorSuccess);
  // The rename at 10800 s touched only the notebook, so the phone keeps Handy.
  EXPECT_EQ(name, "Handy");
  RegKey serial;
  ASSERT_EQ(serial.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, "\\HARDWARE\\DEVICEMAP\\SERIALCOMM"),
            kErrorSuccess);
  std::vector<RegEntry> serial_ports;
  ASSERT_EQ(serial.EnumerateValues(&serial_ports), kErrorSuccess);
  // Two serial entries for COM1 and COM2 from the adapter's system_ports, with LPT1 under the
  // parallel ports.
  ASSERT_EQ(serial_ports.size(), 2u);
  EXPECT_EQ(serial_ports[0].name, "\\Device\\Serial0");
  RegKey parallel;
  ASSERT_EQ(parallel.Open(registry, RegRoot::HKEY_LOCAL_MACHINE,
                          "\\HARDWARE\\DEVICEMAP\\PARALLEL PORTS"),
            kErrorSuccess);
  std::string lpt;
  EXPECT_EQ(parallel.ReadString("\\Device\\Parallel0", &lpt), kErrorSuccess);
  EXPECT_EQ(lpt, "\\DosDevices\\LPT1");
}

constexpr char kQuiet[] = R"({"devices": [{"address": "00-0A-3A-12-34-56", "name": "Handy"}]})";

TEST_F(KolvoSimProcessTest, SighupEndsTheSimulatorAndRemovesWhatItMade) {
  // The control path is awaited so that the SIGHUP reaches a simulator that has finished starting.
  Start(kQuiet, "1");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  ASSERT_TRUE(Appears(DevicePath(root_.path(), "kolvo-sim.ctl"), deadline));
  ::kill(pid_, SIGHUP);
  // After SIGHUP the same cleanup as a stop must hold: COM99 is gone and the service is stopped.
  ASSERT_TRUE(Exited(deadline));
  std::error_code ignored;
  EXPECT_FALSE(std::filesystem::exists(DevicePath(root_.path(), "COM99"), ignored));
  ServiceState state = ServiceState::kRunning;
  EXPECT_EQ(ServiceStateStore(root_.path()).Query("Kolvo", &state), kErrorSuccess);
  EXPECT_EQ(state, ServiceState::kStopped);
}

TEST_F(KolvoSimProcessTest, CtlSaysWhyAVerbCannotBeDeliveredAndExitsNonZero) {
  // With no simulator running, ctl exits with 1 and says so on stderr.
  const CtlRun nobody = RunCtl({"state"});
  EXPECT_EQ(nobody.status, 1);
  EXPECT_THAT(nobody.err, ::testing::HasSubstr("no simulator answers below"));

  Start(kQuiet, "1");
  ASSERT_TRUE(Appears(DevicePath(root_.path(), "kolvo-sim.ctl"),
                      Clock::now() + std::chrono::seconds(20)));
  // The simulator runs but nobody opened COM99, so a verb for the program is refused with status
  // 1. Arming a failure needs no program and exits with 0.
  const CtlRun unheard = RunCtl({"pin-request", "00-0A-3A-12-34-56"});
  EXPECT_EQ(unheard.status, 1);
  EXPECT_THAT(unheard.err, ::testing::HasSubstr("nobody holds COM99"));
  const CtlRun armed = RunCtl({"fail", "RENUMERATE_PORTS", "31"});
  EXPECT_EQ(armed.status, 0) << armed.err;
}

TEST_F(KolvoSimProcessTest, ThePortsBuffersAreDiscardedWhenTheLastProgramClosesIt) {
  Start(kQuiet, "1");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  const std::filesystem::path com8 = DevicePath(root_.path(), "COM8");
  ASSERT_TRUE(Appears(DevicePath(root_.path(), "kolvo-sim.ctl"), deadline));
  // Each open is a fresh application on COM8, and UniqueFd closes it at the end of its scope.
  const auto open_port = [&] {
    return UniqueFd(::open(com8.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  };
  // Polls the ctl state report every 10 ms until it contains the text or the deadline passes.
  const auto state_says = [&](std::string_view text) {
    while (RunCtl({"state"}).out.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };
  {
    const UniqueFd application = open_port();
    ASSERT_TRUE(application.valid());
    ASSERT_TRUE(state_says("COM8: waiting"));
    ASSERT_EQ(RunCtl({"connect", "00-0A-3A-12-34-56", "COM8"}).status, 0);
    ASSERT_EQ(RunCtl({"traffic", "COM8", "in", "100000"}).status, 0);
    // The remote's bytes wait unread in the port when the application closes it.
    int waiting = 0;
    // Spins on FIONREAD until inbound bytes have reached the open port, giving up at the deadline.
    while (waiting == 0 && Clock::now() < deadline) {
      ASSERT_EQ(::ioctl(application.get(), FIONREAD, &waiting), 0);
    }
    ASSERT_GT(waiting, 0);
  }
  // Leaving the block closed the only descriptor, so the port reports not in use. A new open must
  // then find none of the bytes left behind.
  ASSERT_TRUE(state_says("COM8: not in use"));
  const UniqueFd next = open_port();
  ASSERT_TRUE(next.valid());
  int left = -1;
  ASSERT_EQ(::ioctl(next.get(), FIONREAD, &left), 0);
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace vornik::sim
