/*
 * Tests a device-control client and server that talk over a Unix socket under a temporary root.
 * Each fixture test starts a server whose requests go to Driver, and sends them through a client
 * built on the same path. The client sends a code, input bytes and an output capacity and gets
 * back an error code and output bytes. The cases cover normal exchanges, malformed requests,
 * stopping with an idle connection, file modes, requests from another user, a missing server and
 * malformed replies fed by RawDriver.
 */
#include "platform/device_control.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <thread>
#include <vector>

#include "os_test_support.h"
#include "platform/other_user.h"
#include "platform/device_control_server.h"
#include "platform/device_control_wire.h"
#include "platform/root_dir.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kEcho = 1;
constexpr std::uint32_t kRefuse = 2;
constexpr std::uint32_t kOverfill = 3;

// Echoes for kEcho, refuses kRefuse with "invalid function", answers kOverfill with one byte more
// than asked for, and knows nothing else.
DeviceControlReply Driver(std::uint32_t code, std::span<const std::uint8_t> input,
                          std::uint32_t capacity) {
  // Any code other than the three known ones gets kErrorNotEnoughMemory, which the "unknown code"
  // case expects.
  switch (code) {
    case kEcho:
      return {kErrorSuccess, Bytes(input.begin(), input.end())};
    case kRefuse:
      return {kErrorInvalidFunction, {}};
    case kOverfill:
      // One byte past the requested capacity, so the exchange can show that an over-long answer
      // becomes kErrorInsufficientBuffer with no output.
      return {kErrorSuccess, Bytes(capacity + 1, 0x11)};
    default:
      return {kErrorNotEnoughMemory, {}};
  }
}

// On a failed connect the descriptor is reset, so callers can assert on valid() instead of
// checking errno.
UniqueFd Connect(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = *UnixSocketAddress(path);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    fd.Reset();
  }
  return fd;
}

class DeviceControlTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so client_ already exists before the server does;
  // constructing the client needs no listening server.
  void SetUp() override {
    std::uint32_t error = 0;
    server_ = DeviceControlServer::Create(path_, Driver, &error);
    // The error code from Create is put in the failure message.
    ASSERT_NE(server_, nullptr) << error;
  }

  testing::TempRoot root_;
  // Depends on root_ being declared, and so initialised, before it.
  std::filesystem::path path_ = DevicePath(root_.path(), "COM99.ctl");
  std::unique_ptr<DeviceControlServer> server_;
  DeviceControlClient client_{path_};
};

struct ExchangeCase {
  const char* what;
  std::uint32_t code;
  Bytes input;
  std::uint32_t capacity;
  std::uint32_t error;
  Bytes output;
};

TEST_F(DeviceControlTest, Exchanges) {
  // With too little capacity, whether the output is the driver's honest echo or an overfill, the
  // reply is kErrorInsufficientBuffer and its output is empty.
  const ExchangeCase cases[] = {
      {"output fills the capacity", kEcho, {1, 2, 3}, 3, kErrorSuccess, {1, 2, 3}},
      {"room to spare", kEcho, {0, 0xFF}, 4096, kErrorSuccess, {0, 0xFF}},
      {"nothing in, nothing out", kEcho, {}, 0, kErrorSuccess, {}},
      {"driver's error code", kRefuse, {1}, 16, kErrorInvalidFunction, {}},
      {"unknown code", 0xDEAD, {}, 16, kErrorNotEnoughMemory, {}},
      {"output that does not fit", kEcho, {1, 2, 3}, 2, kErrorInsufficientBuffer, {}},
      {"driver answering too much", kOverfill, {}, 8, kErrorInsufficientBuffer, {}},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DeviceControlReply reply = client_.Request(c.code, c.input, c.capacity);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.output, c.output);
  }
}

TEST_F(DeviceControlTest, MalformedRequestsAreDroppedAndTheServerGoesOn) {
  // A request header is 12 bytes: code, input length and capacity. The first case sends only 4,
  // the second claims 0xFFFFFFFF input bytes, and the third claims 4 input bytes but sends 2.
  const Bytes requests[] = {
      {1, 0, 0, 0},                                      // header cut short
      {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},  // absurd input length
      {1, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 9, 9},        // input cut short
  };
  for (const Bytes& request : requests) {
    const UniqueFd connection = Connect(path_);
    ASSERT_TRUE(connection.valid());
    ASSERT_EQ(::send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    ::shutdown(connection.get(), SHUT_WR);
    std::uint8_t byte = 0;
    // recv returning 0 means the server closed the connection without sending a reply.
    EXPECT_EQ(::recv(connection.get(), &byte, 1, 0), 0) << "no answer, just the end";
  }
  // A valid request still echoes after the dropped ones, which shows the server kept serving.
  EXPECT_EQ(client_.Request(kEcho, Bytes{7}, 1).output, Bytes{7});
}

TEST_F(DeviceControlTest, StopsWhileAClientSendsNothingAndRemovesItsSocket) {
  const UniqueFd idle = Connect(path_);
  ASSERT_TRUE(idle.valid());
  // Destroying the server must return while the idle connection is open, and it must remove the
  // socket file.
  server_.reset();
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(DeviceControlTest, TheSocketIsTheUsersAlone) {
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path_.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Where the modes let another user reach the socket after all (a root opened up by hand), the
// server still refuses to answer that user.
TEST_F(DeviceControlTest, AnotherUsersRequestIsRefusedUnanswered) {
  // Another user can be impersonated only by root; for anyone else the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can become another user to ask";
  ::chmod(root_.path().c_str(), 0711);
  ::chmod(path_.parent_path().c_str(), 0711);
  ::chmod(path_.c_str(), 0666);
  // The child answers 0 only when it got kErrorGenFailure and no output; any real answer counts as
  // a failure.
  const int result = RunInChild(true, [this] {
    const DeviceControlReply reply = client_.Request(kEcho, Bytes{7}, 1);
    return reply.error == kErrorGenFailure && reply.output.empty() ? 0 : 1;
  });
  EXPECT_EQ(result, 0) << "the other user got an answer";
  // The owner is still served after the refusal.
  EXPECT_EQ(client_.Request(kEcho, Bytes{7}, 1).output, Bytes{7});
}

// With nothing listening at the path, the client reports kErrorGenFailure and empty output.
TEST(DeviceControlClientTest, AbsentDriverIsGeneralFailure) {
  testing::TempRoot root;
  const DeviceControlReply reply =
      DeviceControlClient(DevicePath(root.path(), "kolvo.vxd.ctl")).Request(kEcho, Bytes{1}, 4);
  EXPECT_EQ(reply.error, kErrorGenFailure);
  EXPECT_TRUE(reply.output.empty());
}

// A driver that answers every request with fixed bytes and then closes.
class RawDriver {
 public:
  // Binds and listens at once; the thread accepts a single connection, sends the fixed bytes
  // without reading the request, and closes the connection when it leaves scope. thread_ is
  // declared last, so it is destroyed and joined before listener_ closes.
  RawDriver(const std::filesystem::path& path, Bytes answer)
      : listener_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address = *UnixSocketAddress(path);
    ok_ =
        ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_.get(), 1) == 0;
    thread_ = std::jthread([this, answer = std::move(answer)] {
      const UniqueFd connection(::accept(listener_.get(), nullptr, nullptr));
      ::send(connection.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
    });
  }
  bool ok() const { return ok_; }

 private:
  UniqueFd listener_;
  bool ok_ = false;
  std::jthread thread_;
};

TEST(DeviceControlClientTest, MalformedRepliesAreGeneralFailure) {
  const Bytes answers[] = {
      {},                                       // closed without a word
      {0, 0, 0},                                // header cut short
      {0, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5},  // more output than the capacity of 4
      {0, 0, 0, 0, 3, 0, 0, 0, 1, 2},           // output cut short
  };
  for (const Bytes& answer : answers) {
    // A fresh root for each case, because each RawDriver binds its own socket file at the same
    // relative path.
    testing::TempRoot root;
    const std::filesystem::path path = DevicePath(root.path(), "COM99.ctl");
    // bind needs the directory to exist already.
    std::filesystem::create_directories(path.parent_path());
    RawDriver driver(path, answer);
    ASSERT_TRUE(driver.ok());
    const DeviceControlReply reply = DeviceControlClient(path).Request(kEcho, Bytes{1}, 4);
    // The answer's size tells the cases apart in the message.
    EXPECT_EQ(reply.error, kErrorGenFailure) << answer.size();
    EXPECT_TRUE(reply.output.empty());
  }
}

}  // namespace
}  // namespace vornik
