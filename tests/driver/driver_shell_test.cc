/*
 * Tests DriverShell. The shell runs a poll loop, serves control sockets below a root folder, and
 * holds a core built by a factory. Each test makes a shell over a temporary root with a
 * QuietDriver. It runs the loop on a jthread, which a byte on a stop pipe ends, and checks
 * afterwards what the loop did. Handlers and poll sources record the thread they ran on, so the
 * tests can require the loop's own thread. The last tests cover a second shell on the same root
 * and a socket file left behind.
 */
#include "driver/driver_shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver_doubles.h"
#include "driver/fake_radio.h"
#include "platform/device_control.h"
#include "platform/eventually.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"

namespace vornik::driver::testing {
namespace {

using ::testing::HasSubstr;
using ::vornik::testing::Eventually;

// The core over a radio that never answers: the shell's ends are what these tests look at.
class QuietDriver final : public RadioDriver {
 public:
  // context_ and radio_ are declared before core_, so both exist when core_ takes them.
  QuietDriver(DriverOutput& output, PortRecordSource& records, LinkKeyStore& keys)
      : context_(DriverSettings{}, output), core_(context_, radio_, records, keys) {}
  Driver& core() override { return core_; }

 private:
  DriverContext context_;
  FakeRadio radio_;
  Driver core_;
};

// A pipe whose read end the loop serves; records on which thread and how often it was asked.
class PipeSource final : public PollSource {
 public:
  // One pipe gives both ends: the test writes into write_end, and the loop polls read_end.
  PipeSource() {
    int ends[2];
    if (::pipe(ends) == 0) {
      read_end = UniqueFd(ends[0]);
      write_end = UniqueFd(ends[1]);
    }
  }
  // Called each time the loop gathers its entries, so rounds counts the loop's rounds.
  void AddEntries(std::vector<pollfd>& entries) override {
    ++rounds;
    entries.push_back({read_end.get(), POLLIN, 0});
  }
  std::optional<int> WaitLimitMs() const override { return limit_ms; }
  void Ready(const pollfd& entry) override {
    char byte = 0;
    // One byte is read, and only for this source's own entry. The thread and the byte are recorded
    // only when the read succeeds.
    if (entry.fd == read_end.get() && ::read(entry.fd, &byte, 1) == 1) {
      ready_on = std::this_thread::get_id();
      received = byte;
    }
  }

  UniqueFd read_end;
  UniqueFd write_end;
  std::optional<int> limit_ms;
  // rounds and received are atomic because the loop thread writes them while the test thread polls
  // them through Eventually. ready_on is read only after StopLoop has joined the thread.
  std::atomic<unsigned> rounds = 0;
  std::atomic<char> received = 0;
  std::thread::id ready_on;
};

class DriverShellTest : public ::testing::Test {
 protected:
  std::unique_ptr<DriverShell> MakeShell(std::string* error) {
    ShellOptions options;
    options.root = root_.path();
    return DriverShell::Create(
        std::move(options),
        [](DriverOutput& output, PortRecordSource& records, LinkKeyStore& keys) {
          return std::make_unique<QuietDriver>(output, records, keys);
        },
        error);
  }
  // Runs the shell's loop on a thread of its own until the test ends it.
  void RunLoop(DriverShell& shell) {
    loop_ = std::jthread([this, &shell] {
      // loop_id_ is set on the loop thread before Run starts, and compared only after the join.
      loop_id_ = std::this_thread::get_id();
      shell.Run(stop_read_.get());
    });
  }
  void StopLoop() {
    const char byte = 1;
    // One byte on the stop pipe ends Run. The join then makes everything the loop thread wrote
    // visible to the test.
    ASSERT_EQ(::write(stop_write_.get(), &byte, 1), 1);
    loop_.join();
  }
  // The stop pipe exists before any test starts a loop.
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    stop_read_ = UniqueFd(ends[0]);
    stop_write_ = UniqueFd(ends[1]);
  }

  TempRoot root_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::jthread loop_;
  std::atomic<std::thread::id> loop_id_;
};

TEST_F(DriverShellTest, ServesTheProgramsOwnDeviceOnTheLoopsThreadUntilItEnds) {
  std::string error;
  std::unique_ptr<DriverShell> shell = MakeShell(&error);
  ASSERT_TRUE(shell) << error;
  std::thread::id handled_on;
  ASSERT_TRUE(shell->ServeDevice(
      "own.ctl",
      [&](std::uint32_t code, std::span<const std::uint8_t> input, std::uint32_t) {
        handled_on = std::this_thread::get_id();
        std::vector<std::uint8_t> output(input.begin(), input.end());
        output.push_back(static_cast<std::uint8_t>(code));
        return DeviceControlReply{kErrorSuccess, output};
      },
      &error))
      << error;
  RunLoop(*shell);
  const DeviceControlClient client(DevicePath(root_.path(), "own.ctl"));
  const std::vector<std::uint8_t> input = {4, 2};
  const DeviceControlReply reply = client.Request(9, input, 16);
  EXPECT_EQ(reply.error, kErrorSuccess);
  EXPECT_EQ(reply.output, (std::vector<std::uint8_t>{4, 2, 9}));
  StopLoop();
  EXPECT_EQ(handled_on, loop_id_.load());
  // Destroying the shell removes the socket file it served.
  shell.reset();
  std::error_code ignored;
  EXPECT_FALSE(std::filesystem::exists(DevicePath(root_.path(), "own.ctl"), ignored));
}

TEST_F(DriverShellTest, HandsAReadySourceEntryToItsSourceOnTheLoopsThread) {
  std::string error;
  std::unique_ptr<DriverShell> shell = MakeShell(&error);
  ASSERT_TRUE(shell) << error;
  PipeSource source;
  shell->AddPollSource(source);
  RunLoop(*shell);
  // The test waits for at least one round, so the pipe is already among the polled entries when
  // the byte is written.
  ASSERT_TRUE(Eventually([&] { return source.rounds > 0; }));
  const char byte = 'x';
  ASSERT_EQ(::write(source.write_end.get(), &byte, 1), 1);
  EXPECT_TRUE(Eventually([&] { return source.received == 'x'; }));
  StopLoop();
  EXPECT_EQ(source.ready_on, loop_id_.load());
}

// Without events the loop waits up to a second; a source's limit brings it round sooner, so that
// a bus connection's own time-outs are kept.
TEST_F(DriverShellTest, ASourcesWaitLimitBringsTheLoopRoundWithoutEvents) {
  std::string error;
  std::unique_ptr<DriverShell> shell = MakeShell(&error);
  ASSERT_TRUE(shell) << error;
  PipeSource source;
  // Without events, a round takes up to a second, so 100 rounds would take about 100 s. With a 1
  // ms limit they fit well within the 20 s allowed.
  source.limit_ms = 1;
  shell->AddPollSource(source);
  RunLoop(*shell);
  EXPECT_TRUE(Eventually([&] { return source.rounds >= 100; }, std::chrono::seconds(20)));
  StopLoop();
}

TEST_F(DriverShellTest, ASecondDriverBelowTheSameRootIsRefused) {
  std::string error;
  std::unique_ptr<DriverShell> first = MakeShell(&error);
  ASSERT_TRUE(first) << error;
  RunLoop(*first);
  // The first shell's loop is still running when the second shell is made, and the second is
  // refused.
  EXPECT_FALSE(MakeShell(&error));
  EXPECT_THAT(error, HasSubstr("another driver runs below"));
  StopLoop();
  // The refused one took nothing of the first one's.
  std::error_code ignored;
  EXPECT_TRUE(std::filesystem::exists(DevicePath(root_.path(), "COM99.ctl"), ignored));
}

TEST_F(DriverShellTest, ASocketThatAKilledDriverLeftBehindDoesNotStopTheStart) {
  const std::filesystem::path stale = DevicePath(root_.path(), "COM99.ctl");
  std::filesystem::create_directories(stale.parent_path());
  {
    // A socket bound here and closed at the end of the block leaves the file with nobody
    // listening, as a killed driver would.
    const std::optional<sockaddr_un> address = UnixSocketAddress(stale);
    ASSERT_TRUE(address);
    const UniqueFd bound(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_EQ(::bind(bound.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address),
              0);
  }
  std::string error;
  EXPECT_TRUE(MakeShell(&error)) << error;
}

}  // namespace
}  // namespace vornik::driver::testing
