/*
 * Tests MirelApi's link to the driver over a Unix socket. A fake driver end listens at the socket
 * path, accepts the library's connection, checks the bytes the library sends when it registers,
 * and sends bytes that the library turns into callbacks. CallbackLog records each callback under a
 * mutex and lets a test block until enough have arrived. Registration may come before the driver
 * listens, and the library greets the driver each time it connects.
 */
#include "platform/mirel_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fd_io.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"
#include "platform/fake_library_driver_end.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// Waits are bounded only to keep a broken test from hanging.
constexpr auto kPatience = std::chrono::seconds(20);

// Records the callbacks as they arrive on the library's thread.
class CallbackLog {
 public:
  // The lambdas follow the order of MirelCallbacks' fields; each one only appends its name, and
  // the open callback also records its flag.
  MirelCallbacks Callbacks() {
    return {[this] { Add("stop"); },
            [this] { Add("close"); },
            [this](bool flag) { Add(flag ? "open(1)" : "open(0)"); },
            [this] { Add("tray"); },
            [this] { Add("hide"); },
            [this] { Add("start driver"); }};
  }
  std::vector<std::string> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Returns once the count is reached or after kPatience, and in both cases hands back the calls
    // so far, so a timeout shows up as a failed comparison rather than a hang.
    changed_.wait_for(lock, kPatience, [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  void Add(std::string call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    // Notifying while the lock is still held wakes WaitFor to check the size again.
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
};

class MirelApiTest : public ::testing::Test {
 protected:
  TempRoot root_;
  std::filesystem::path socket_path_ = DevicePath(root_.path(), "MIRELAPI.ctl");
  CallbackLog log_;
  // Members are built in declaration order, so root_ and socket_path_ exist before library_ is
  // constructed from the path.
  MirelApi library_{socket_path_};
};

TEST_F(MirelApiTest, RegistersWithoutTheDriverAndGreetsItOnceItListens) {
  ASSERT_TRUE(library_._RegisterService(true, log_.Callbacks()));
  ASSERT_TRUE(library_._RegisterHandle(0x12345678));
  testing::FakeLibraryDriverEnd driver(socket_path_);
  ASSERT_TRUE(driver.ok());
  ASSERT_TRUE(driver.Accept());
  // The greeting is 0x01 with the service flag as one byte, then 0x02 with the handle as four
  // little-endian bytes: 0x12345678 becomes 78 56 34 12.
  EXPECT_EQ(driver.Receive(7), (Bytes{0x01, 0x01, 0x02, 0x78, 0x56, 0x34, 0x12}));
}

TEST_F(MirelApiTest, PassesLaterHandlesOnAndGreetsAgainAfterAReconnect) {
  testing::FakeLibraryDriverEnd driver(socket_path_);
  ASSERT_TRUE(driver.ok());
  ASSERT_TRUE(library_._RegisterService(false, log_.Callbacks()));
  ASSERT_TRUE(driver.Accept());
  // With false as the flag, the service message is 01 00.
  EXPECT_EQ(driver.Receive(2), (Bytes{0x01, 0x00}));

  ASSERT_TRUE(library_._RegisterHandle(7));
  // A handle registered after the greeting is sent at once on its own, 7 as 07 00 00 00.
  EXPECT_EQ(driver.Receive(5), (Bytes{0x02, 0x07, 0x00, 0x00, 0x00}));

  driver.Hangup();
  ASSERT_TRUE(driver.Accept());
  // After a hang-up the library connects again and resends both messages in one greeting, the
  // service message first.
  EXPECT_EQ(driver.Receive(7), (Bytes{0x01, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00}));
}

TEST_F(MirelApiTest, DeliversEachCallbackInOrder) {
  testing::FakeLibraryDriverEnd driver(socket_path_);
  ASSERT_TRUE(driver.ok());
  ASSERT_TRUE(library_._RegisterService(true, log_.Callbacks()));
  ASSERT_TRUE(driver.Accept());
  // Bytes 1 to 6 select the callbacks in field order, and 0x03 takes the next byte as its open
  // flag, so 03 01 gives open(1); 0x7F adds no entry to the log.
  ASSERT_TRUE(driver.Send({0x01, 0x02, 0x03, 0x01, 0x04, 0x05, 0x06, 0x7F, 0x03}));
  ASSERT_TRUE(driver.Send({0x00}));  // the open flag may come apart from its callback
  EXPECT_THAT(log_.WaitFor(7),
              ElementsAre("stop", "close", "open(1)", "tray", "hide", "start driver", "open(0)"));
}

TEST_F(MirelApiTest, RefusesIncompleteOrRepeatedRegistration) {
  // A handle cannot be registered before a service. A callback set with one empty member is
  // refused, and a second service registration after a successful one fails.
  EXPECT_FALSE(library_._RegisterHandle(1));
  MirelCallbacks missing = log_.Callbacks();
  missing.hide_mon = nullptr;
  EXPECT_FALSE(library_._RegisterService(true, std::move(missing)));
  EXPECT_TRUE(library_._RegisterService(true, log_.Callbacks()));
  EXPECT_FALSE(library_._RegisterService(true, log_.Callbacks()));
}

}  // namespace
}  // namespace vornik
