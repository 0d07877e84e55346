// kolvo-bluez's driver in its shell, with a socket pair in place of the RFCOMM socket the daemon
// hands over: a device that sends more than an application takes at once is held back by the
// channel's own flow control, and nothing of its stream is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bluez/bluez_radio.h"
#include "bluez/fake_adapter_client.h"
#include "bluez/fake_profile_client.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/driver.h"
#include "driver/driver_doubles.h"
#include "driver/driver_requests.h"
#include "driver/driver_shell.h"
#include "platform/device_control.h"
#include "platform/eventually.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
// Well beyond what the driver keeps for an application and what the sockets and the terminal hold.
constexpr std::size_t kStreamSize = 3 << 20;

std::uint8_t StreamByte(std::size_t index) { return static_cast<std::uint8_t>(index % 251); }

// The core over the BlueZ radio, with the daemon's profile manager played by the test. It serves
// the channels' sockets in the shell's loop, and a pipe through which the test has the loop's
// thread answer the daemon's connection; it notes when it sees the channel's socket left unread.
class SocketPairDriver final : public driver::RadioDriver, public driver::PollSource {
 public:
  SocketPairDriver(driver::DriverOutput& output, driver::PortRecordSource& records, driver::LinkKeyStore& keys)
      : context_(driver::DriverSettings{}, output), core_(context_, radio_, records, keys) {
    // The daemon knows the phone, so that the port's channel is the one it hands over.
    adapter_.devices[kPhone] = BluezDevice{.address = kPhone, .device_class = 0, .name = std::nullopt, .paired = false};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      poke_read_ = UniqueFd(ends[0]);
      poke_write_ = UniqueFd(ends[1]);
    }
  }
  driver::Driver& core() override { return core_; }

  void AddEntries(std::vector<pollfd>& entries) override {
    entries.push_back({poke_read_.get(), POLLIN, 0});
    const std::size_t first = entries.size();
    radio_.channel_sockets().AddEntries(entries);
    for (std::size_t i = first; i < entries.size(); ++i) {
      if ((entries[i].events & POLLIN) == 0 && remote_fd_ >= 0) unread_seen_ = true;
    }
  }
  std::optional<int> WaitLimitMs() const override { return std::nullopt; }
  void Ready(const pollfd& entry) override {
    if (entry.fd != poke_read_.get()) {
      radio_.channel_sockets().Ready(entry);
      return;
    }
    char byte = 0;
    if (::read(entry.fd, &byte, 1) != 1 || profiles_.connections.empty()) return;
    std::lock_guard lock(mutex_);
    remote_ = profiles_.Answer(ConnectOutcome::kConnected);
    remote_fd_ = remote_.get();
  }

  // Called by the test: the daemon answers the connection the port asked for, once it has.
  void Poke() {
    const char byte = 1;
    static_cast<void>(::write(poke_write_.get(), &byte, 1));
  }
  // The remote device's end of the channel, once the loop has answered.
  int remote_fd() const { return remote_fd_; }
  bool unread_seen() const { return unread_seen_; }

 private:
  driver::DriverContext context_;
  FakeAdapterClient adapter_;
  SocketSdpTransports transports_{context_, [](const driver::BD_ADDR&) {
                                    return std::variant<UniqueFd, int>(EAFNOSUPPORT);
                                  }};
  FakeProfileClient profiles_;
  BluezRadio radio_{context_, adapter_, transports_, profiles_};
  driver::Driver core_;
  UniqueFd poke_read_;
  UniqueFd poke_write_;
  std::mutex mutex_;
  UniqueFd remote_;
  std::atomic<int> remote_fd_ = -1;
  std::atomic<bool> unread_seen_ = false;
};

class HeldChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver::PortRecord com5{*driver::ParsePortName("COM5"), {}};
    com5.info.BD_ADDR = kPhone;
    com5.info.PSM = driver::kRfcommPsm;
    com5.info.SCN = 3;
    com5.info.UUID = driver::UuidFrom16(0x1101);
    com5.info.PORTNAME = "COM5";
    records_.records = {com5};
    driver::ShellOptions options;
    options.root = root_.path();
    std::string error;
    shell_ = driver::DriverShell::Create(
        std::move(options),
        [this](driver::DriverOutput& output, driver::PortRecordSource& /*registry*/, driver::LinkKeyStore& keys) {
          auto made = std::make_unique<SocketPairDriver>(output, records_, keys);
          driver_ = made.get();
          return made;
        },
        &error);
    ASSERT_TRUE(shell_) << error;
    shell_->AddPollSource(*driver_);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    stop_read_ = UniqueFd(ends[0]);
    stop_write_ = UniqueFd(ends[1]);
    loop_ = std::jthread([this] { shell_->Run(stop_read_.get()); });
  }
  void TearDown() override {
    if (driver_ != nullptr && driver_->remote_fd() >= 0) ::shutdown(driver_->remote_fd(), SHUT_RDWR);
    if (writer_.joinable()) writer_.join();
    const char byte = 1;
    if (stop_write_.valid()) static_cast<void>(::write(stop_write_.get(), &byte, 1));
    if (loop_.joinable()) loop_.join();
  }

  // The port's received count in the driver's status, as the program reads it.
  std::uint32_t ReceivedOnCom5() const {
    const DeviceControlClient channel(DevicePath(root_.path(), "COM99.ctl"));
    const DeviceControlReply reply = channel.Request(driver::kGetVcomStatus, {}, 8 + 2 * 32);
    constexpr std::size_t kReceived = 8 + 32 + 8;  // count and time, the channel's entry, kind/number/state
    if (reply.error != 0 || reply.output.size() < kReceived + 4) return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | reply.output[kReceived + static_cast<std::size_t>(i)];
    return value;
  }

  TempRoot root_;
  driver::testing::ListedRecords records_;
  std::unique_ptr<driver::DriverShell> shell_;
  SocketPairDriver* driver_ = nullptr;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::jthread loop_;
  // The phone's sender, and how far it got.
  std::thread writer_;
  std::atomic<std::size_t> written_ = 0;
  std::atomic<bool> finished_ = false;
};

TEST_F(HeldChannelTest, AnApplicationThatStopsReadingLosesNothingOfTheDevicesStream) {
  const UniqueFd application(
      ::open(DevicePath(root_.path(), "COM5").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(application.valid());
  // The port calls the phone; the daemon hands the connection over.
  ASSERT_TRUE(testing::Eventually([&] {
    driver_->Poke();
    return driver_->remote_fd() >= 0;
  }));

  // The phone sends its stream as fast as the channel takes it.
  const int remote = driver_->remote_fd();
  writer_ = std::thread([this, remote] {
    Bytes stream(kStreamSize);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = StreamByte(i);
    while (written_ < stream.size()) {
      const ssize_t sent = ::send(remote, stream.data() + written_, stream.size() - written_, MSG_NOSIGNAL);
      if (sent <= 0) break;
      written_ += static_cast<std::size_t>(sent);
    }
    finished_ = true;
  });

  // The application reads nothing until the phone has sent everything, or until the driver holds
  // the channel unread because the application has not taken what came.
  ASSERT_TRUE(testing::Eventually([&] { return finished_ || driver_->unread_seen(); }));

  Bytes got;
  testing::Eventually([&] {
    pollfd entry{application.get(), POLLIN, 0};
    if (::poll(&entry, 1, 50) > 0) {
      std::uint8_t buffer[8192];
      const ssize_t read = ::read(application.get(), buffer, sizeof buffer);
      if (read > 0) got.insert(got.end(), buffer, buffer + read);
    }
    return got.size() >= kStreamSize;
  });
  // Whatever the phone still holds goes nowhere now.
  ::shutdown(remote, SHUT_RDWR);
  writer_.join();
  EXPECT_EQ(written_.load(), kStreamSize);
  ASSERT_EQ(got.size(), kStreamSize);
  std::size_t first_wrong = 0;
  while (first_wrong < got.size() && got[first_wrong] == StreamByte(first_wrong)) ++first_wrong;
  EXPECT_EQ(first_wrong, kStreamSize);
  // What the program sees counted is what the application got.
  EXPECT_EQ(ReceivedOnCom5(), got.size());
}

}  // namespace
}  // namespace vornik::bluez
