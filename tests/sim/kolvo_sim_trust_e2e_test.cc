// Starts the real kolvo-sim under an umask that gives everything away and checks what it leaves
// to others: the modes below its root, its answers to another user, its trace and its status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/async_comm.h"
#include "link/c99_sender.h"
#include "link/read_c99.h"
#include "link/recording_link_host.h"
#include "osspecific/driver_interface.h"
#include "platform/device_control.h"
#include "platform/eventually.h"
#include "platform/fake_event_loop.h"
#include "platform/other_user.h"
#include "platform/process_spawn.h"
#include "platform/root_dir.h"
#include "platform/serial_port.h"
#include "platform/temp_root.h"
#include "sim/ctl_command.h"
#include "ui/fake_ui_services.h"

namespace vornik::sim {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vornik::testing::Eventually;

// The opcode of the message the program receives when the simulator asks for a PIN. It is compared
// with the big-endian first two bytes of each delivered message.
constexpr std::uint16_t kPinRequest = 1008;
// The same phone as the BD_ADDR further down, written most significant byte first.
constexpr char kPhone[] = "00-02-EE-51-C4-A1";
constexpr auto kGetPin = static_cast<std::uint32_t>(DIOC_KOLVO_GET_PIN);

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// status stays -1 when the pipe cannot be made or the child does not exit normally.
struct Finished {
  int status = -1;
  std::string err;
};

// Runs kolvo-sim with `args` to its end; its exit status and what it wrote on stderr.
Finished RunSimToEnd(const std::vector<std::string>& args) {
  int err_pipe[2];
  Finished finished;
  if (::pipe(err_pipe) != 0) return finished;
  const pid_t child = ::fork();
  // In the child, stderr goes into the pipe and the binary path becomes argv[0]. Exit code 127
  // reports a failed execv.
  if (child == 0) {
    ::dup2(err_pipe[1], 2);
    std::vector<std::string> argv = {KOLVO_SIM_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  // The parent closed its write end above, so read returns 0 once the child's copy is closed. Left
  // open, read would never see end of file.
  char chunk[512];
  for (ssize_t got; (got = ::read(err_pipe[0], chunk, sizeof chunk)) > 0;) {
    finished.err.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(err_pipe[0]);
  int status = 0;
  // Only a normal exit sets the status; a death by signal leaves -1.
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    finished.status = WEXITSTATUS(status);
  }
  return finished;
}

class KolvoSimTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(parent_.path().empty());
    ::setenv("VORNIK_WINDOWS", "2000", 1);
    // With umask 0, the modes the simulator sets itself are all that restrict its files. The child
    // inherits the umask when it is spawned.
    const mode_t previous = ::umask(0);
    const std::vector<std::string> argv = {KOLVO_SIM_BINARY, "--root", root_.string(),
                                           "--time-scale",   "40",     "--trace",
                                           trace_.string()};
    // The result is stored so the umask is restored before an ASSERT can leave SetUp early.
    const std::uint32_t spawned = SpawnProcess(argv, &pid_);
    ::umask(previous);
    ASSERT_EQ(spawned, kErrorSuccess);
    ASSERT_TRUE(Eventually([&] { return Ctl({"state"}).error == kErrorSuccess; }));
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    Eventually([&] { return Ended(pid_); });
  }

  DeviceControlReply Ctl(const std::vector<std::string>& words) const {
    const DeviceControlClient client(DevicePath(root_, "kolvo-sim.ctl"));
    return client.Request(kCtlRequestCode, EncodeCtlWords(words), kCtlReplyCapacity);
  }

  std::string State() const {
    const DeviceControlReply reply = Ctl({"state"});
    return std::string(reply.output.begin(), reply.output.end());
  }

  TempRoot parent_;
  // Made by the simulator itself.
  std::filesystem::path root_ = parent_.path() / "vornik";
  std::filesystem::path trace_ = root_ / "trace.txt";
  pid_t pid_ = 0;
};

TEST_F(KolvoSimTrustTest, EverythingBelowAFreshRootIsTheUsersAlone) {
  struct stat info {};
  ASSERT_EQ(::lstat(root_.c_str(), &info), 0);
  // Only the permission bits are compared: the root must be owner-only.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << root_;
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    if (S_ISLNK(info.st_mode)) continue;  // a port's link to its pseudo-terminal
    ++seen;
    // Directories must be 0700 and everything else 0600, although the umask allowed any mode.
    EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? 0700u : 0600u) << entry.path();
  }
  // Four folders; the hive, its journal, the trace and the driver service's state; three sockets.
  EXPECT_GE(seen, 11);
}

TEST_F(KolvoSimTrustTest, AnotherUserGetsNoAnswerEvenWhereTheSocketIsReachable) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can become another user to ask";
  const std::filesystem::path socket = DevicePath(root_, "COM99.ctl");
  // The lambda yields 1 if the request succeeded or returned any bytes, so 0 means the other user
  // got nothing.
  const auto ask_for_pin = [&] {
    return RunInChild(true, [&] {
      const DeviceControlReply reply =
          DeviceControlClient(socket).Request(kGetPin, {}, 17);
      return reply.error == kErrorSuccess || !reply.output.empty() ? 1 : 0;
    });
  };
  EXPECT_EQ(ask_for_pin(), 0) << "through the folder's mode";
  // As if someone had opened the root up by hand: the driver itself refuses.
  for (const std::filesystem::path& folder : {parent_.path(), root_, socket.parent_path()}) {
    ::chmod(folder.c_str(), 0711);
  }
  ::chmod(socket.c_str(), 0666);
  // With folders at 0711, others can pass through without listing them, and a 0666 socket lets
  // anyone connect. A refusal now has to come from the driver's own check.
  EXPECT_EQ(ask_for_pin(), 0) << "through the driver's own check";
  // The owner's identical request still succeeds after the chmods.
  EXPECT_EQ(DeviceControlClient(socket).Request(kGetPin, {}, 17).error, kErrorSuccess)
      << "the user is still served";
}

TEST_F(KolvoSimTrustTest, NoPinInTheTraceOrTheStatus) {
  FakeEventLoop loop;
  FakeUiServices ui;
  testing::RecordingLinkHost host;
  std::uint32_t error = 0;
  auto channel = std::make_unique<TAsyncComm>(SerialPort::Open(DevicePath(root_, "COM99"), &error),
                                              loop, ui, host);
  ASSERT_TRUE(channel->IsOpen()) << error;
  auto reader = std::make_unique<TReadC99>(*channel, loop, host);
  const C99Sender sender(channel);
  DriverInterface driver(ui);
  driver.Open(OpenDriverDevice(root_, "COM99"));
  // The adapter PIN is set first so the status can be checked for not showing it.
  ASSERT_TRUE(driver.SetPin("8642"));

  // This control command makes the simulator ask for a PIN for kPhone. The loop then runs until
  // that request reaches the program.
  ASSERT_EQ(Ctl({"pin-request", kPhone}).error, kErrorSuccess);
  loop.RunUntil([&] {
    for (const auto& message : host.messages) {
      if (((message.at(0) << 8) | message.at(1)) == kPinRequest) return true;
    }
    return false;
  });
  const BD_ADDR phone = {0xA1, 0xC4, 0x51, 0xEE, 0x02, 0x00};
  sender.SendPinReply(true, phone, "4711");
  // Polling until the status names the phone ensures the reply was handled before the trace is
  // read.
  ASSERT_TRUE(Eventually([&] { return State().find("PIN for " + std::string(kPhone)) !=
                                      std::string::npos; }));

  const std::string trace = Contents(trace_);
  // The address is kept, and each of the four PIN bytes shows as **.
  EXPECT_THAT(trace, HasSubstr(" A1 C4 51 EE 02 00 ** ** ** ** 00 00"));
  // 34 37 31 31 are the ASCII bytes of the reply PIN 4711.
  EXPECT_THAT(trace, Not(HasSubstr("34 37 31 31")));
  const std::string state = State();
  EXPECT_THAT(state, HasSubstr("PIN: hidden, 4 bytes"));
  EXPECT_THAT(state, Not(HasSubstr("8642")));
}

// `prepare` builds the bad condition under a fresh parent; `message` is text expected on stderr.
struct RefusalCase {
  const char* what;
  std::function<void(const std::filesystem::path& root, const std::filesystem::path& trace)>
      prepare;
  const char* message;
};

TEST(KolvoSimStartTest, RefusesAnOpenRootAndAPlantedTraceLink) {
  const RefusalCase cases[] = {
      {"a root others may write",
       [](const std::filesystem::path& root, const std::filesystem::path&) {
         std::filesystem::create_directory(root);
         ::chmod(root.c_str(), 0777);
       },
       "others may write the root directory"},
      {"a link in the trace file's place",
       [](const std::filesystem::path&, const std::filesystem::path& trace) {
         std::filesystem::create_symlink(trace.parent_path() / "target", trace);
       },
       "cannot write the trace file"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own parent, with the trace beside the root rather than inside it.
    const TempRoot parent;
    const std::filesystem::path root = parent.path() / "vornik";
    const std::filesystem::path trace = parent.path() / "trace.txt";
    // The target outside the root must keep its content in both cases, which shows nothing was
    // written through the planted link.
    std::ofstream(parent.path() / "target") << "kept";
    c.prepare(root, trace);
    ::setenv("VORNIK_WINDOWS", "2000", 1);
    const Finished finished = RunSimToEnd({"--root", root.string(), "--trace", trace.string()});
    // Exit status 1 means the simulator refused to start.
    EXPECT_EQ(finished.status, 1);
    EXPECT_THAT(finished.err, HasSubstr(c.message));
    EXPECT_EQ(Contents(parent.path() / "target"), "kept");
  }
}

}  // namespace
}  // namespace vornik::sim
