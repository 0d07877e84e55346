/*
 * Checks SocketSdpTransports, which opens SDP connections through a connect function, runs them on
 * the driver loop and reports to an SdpTransportListener. The fixture's connect function records
 * each address and fails with refuse_with when set. Otherwise it returns one end of a
 * sequential-packet socket pair and keeps the other end as `device`. RunUntil turns the loop,
 * Entries shows which descriptors the transports want watched, and the virtual clock drives the
 * answer timeout and the delayed reports.
 */
#include "bluez/socket_sdp_transports.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "bluez/driver_loop.h"
#include "driver/driver_messages.h"
#include "driver/virtual_clock.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps a copy of each PDU, since a span does not own the bytes it shows.
class RecordingListener final : public SdpTransportListener {
 public:
  void TransportOpen() override { ++opened; }
  void TransportReceived(std::span<const std::uint8_t> pdu) override { received.emplace_back(pdu.begin(), pdu.end()); }
  void TransportFailed(std::uint16_t status) override { failures.push_back(status); }

  int opened = 0;
  std::vector<Bytes> received;
  std::vector<std::uint16_t> failures;
};

constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};

// The device's end of each connection is the far end of a socket pair that keeps packet borders,
// as L2CAP does.
class SocketSdpTransportsTest : public ::testing::Test {
 protected:
  // transports is declared after clock, asked, refuse_with and device, so everything its
  // constructor and its connect function use is built first.
  SocketSdpTransportsTest()
      : transports(clock, [this](const driver::BD_ADDR& address) -> std::variant<UniqueFd, int> {
          asked.push_back(address);
          if (refuse_with) return *refuse_with;
          int ends[2];
          if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return errno;
          // The newest connection's far end replaces any earlier one as the device.
          device.Reset(ends[1]);
          return UniqueFd(ends[0]);
        }) {}

  // Runs the loop's part for the transports, as the driver does, until `done` holds.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    return RunSourcesUntil({&transports}, nullptr, done);
  }
  // The descriptors the transports ask the loop to watch.
  std::vector<pollfd> Entries() {
    std::vector<pollfd> entries;
    transports.AddEntries(entries);
    return entries;
  }

  Bytes DeviceReads() {
    Bytes pdu(1024);
    const ssize_t got = ::recv(device.get(), pdu.data(), pdu.size(), 0);
    // On the non-blocking socket, recv gives -1 when nothing waits and 0 when the peer closed;
    // both leave an empty PDU.
    pdu.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return pdu;
  }

  driver::VirtualClock clock;
  std::vector<driver::BD_ADDR> asked;
  std::optional<int> refuse_with;
  UniqueFd device;
  SocketSdpTransports transports;
  RecordingListener listener;
};

TEST_F(SocketSdpTransportsTest, CarriesWholePdusBothWays) {
  auto transport = transports.Open(kPhone, listener);
  EXPECT_EQ(asked, std::vector<driver::BD_ADDR>{kPhone});
  EXPECT_EQ(listener.opened, 0);  // never from inside Open
  ASSERT_TRUE(RunUntil([&] { return listener.opened == 1; }));

  const Bytes request = {0x06, 0x00, 0x01, 0x00, 0x00};
  transport->Send(request);
  EXPECT_EQ(DeviceReads(), request);
  const Bytes first = {0x07, 0x00, 0x01, 0x00, 0x01, 0xAA};
  const Bytes second = {0x07, 0x00, 0x02, 0x00, 0x00};
  // The two PDUs are sent separately, and the packet socket keeps their borders, so the listener
  // must get a 6-byte and a 5-byte PDU rather than one of 11 bytes.
  ASSERT_EQ(::send(device.get(), first.data(), first.size(), 0), 6);
  ASSERT_EQ(::send(device.get(), second.data(), second.size(), 0), 5);
  ASSERT_TRUE(RunUntil([&] { return listener.received.size() == 2; }));
  EXPECT_EQ(listener.received[0], first);
  EXPECT_EQ(listener.received[1], second);
  EXPECT_TRUE(listener.failures.empty());
}

TEST_F(SocketSdpTransportsTest, ASilentServerEndsTheQueryAfterItsTimeOut) {
  auto transport = transports.Open(kPhone, listener);
  ASSERT_TRUE(RunUntil([&] { return listener.opened == 1; }));
  transport->Send(Bytes{0x06, 0x00, 0x01, 0x00, 0x00});
  // One millisecond before the timeout nothing is reported. At the timeout itself,
  // kSdpStatusNoAnswer arrives and the descriptor is no longer watched.
  clock.AdvanceTo(clock.now() + kSdpAnswerTimeoutMs - 1);
  EXPECT_TRUE(listener.failures.empty());
  clock.AdvanceTo(clock.now() + 1);
  EXPECT_EQ(listener.failures, std::vector<std::uint16_t>{kSdpStatusNoAnswer});
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SocketSdpTransportsTest, ADeviceThatHangsUpBreaksTheConnection) {
  auto transport = transports.Open(kPhone, listener);
  ASSERT_TRUE(RunUntil([&] { return listener.opened == 1; }));
  device.Reset();
  ASSERT_TRUE(RunUntil([&] { return !listener.failures.empty(); }));
  // Closing the device's end makes the transport fail with status 0x08.
  EXPECT_EQ(listener.failures, std::vector<std::uint16_t>{0x08});
}

TEST_F(SocketSdpTransportsTest, ANewConnectionOnAClosedOnesDescriptorNumberGetsNoneOfItsEvents) {
  auto first = transports.Open(kPhone, listener);
  ASSERT_TRUE(RunUntil([&] { return listener.opened == 1; }));
  // The entries are taken while the first connection still owns the descriptor, as a loop does
  // before poll().
  std::vector<pollfd> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  // Within the same turn, before the first connection's entry is handed over: it is closed and
  // a new one gets its descriptor number.
  first.reset();
  RecordingListener second_listener;
  auto second = transports.Open(kPhone, second_listener);
  entries[0].revents = POLLHUP;  // the first connection's hang-up, as poll() reported it
  // The stale POLLHUP arrives for the number the new connection now holds, and must reach neither
  // listener.
  for (const pollfd& entry : entries) transports.Ready(entry);
  // Not even taken for the new connection's own "connected": that is for its own entry to say.
  EXPECT_EQ(second_listener.opened, 0);
  EXPECT_TRUE(second_listener.failures.empty());
  EXPECT_TRUE(listener.failures.empty());
  ASSERT_TRUE(RunUntil([&] { return second_listener.opened == 1; }));
  const std::vector<pollfd> now = Entries();
  ASSERT_EQ(now.size(), 1u);
  // Equal numbers show that the two connections really shared one descriptor number.
  EXPECT_EQ(now[0].fd, entries[0].fd) << "the descriptor number was not reused";
  EXPECT_TRUE(second_listener.failures.empty());
}

TEST_F(SocketSdpTransportsTest, ClosingStopsEveryReport) {
  auto transport = transports.Open(kPhone, listener);
  ASSERT_TRUE(RunUntil([&] { return listener.opened == 1; }));
  transport->Send(Bytes{0x06, 0x00, 0x01, 0x00, 0x00});
  transport.reset();
  // Closing the transport drops its watch at once, and the pending timeout reports nothing even
  // after its full time.
  EXPECT_TRUE(Entries().empty());
  clock.AdvanceTo(clock.now() + kSdpAnswerTimeoutMs);
  EXPECT_TRUE(listener.failures.empty());
}

struct Refusal {
  const char* name;
  int error;
  std::uint16_t status;
};

class SocketRefusalTest : public SocketSdpTransportsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SocketRefusalTest, EndsTheQueryWithItsStatusAfterOpenReturned) {
  // The failure comes from a clock callback, not from inside Open, so advancing the clock by zero
  // is what delivers it.
  refuse_with = GetParam().error;
  auto transport = transports.Open(kPhone, listener);
  EXPECT_TRUE(listener.failures.empty());
  clock.AdvanceTo(clock.now());
  EXPECT_EQ(listener.failures, std::vector<std::uint16_t>{GetParam().status});
  EXPECT_EQ(listener.opened, 0);
}

// Each errno from the connect function maps to its own status.
INSTANTIATE_TEST_SUITE_P(
    Errors, SocketRefusalTest,
    ::testing::Values(Refusal{"NoBluetoothOnTheMachine", EAFNOSUPPORT, kSdpStatusNoBluetooth},
                      Refusal{"DeviceDoesNotAnswerThePage", EHOSTDOWN, driver::kHciPageTimeout},
                      Refusal{"ChannelRefused", ECONNREFUSED, kSdpStatusRefused},
                      Refusal{"AuthenticationFailed", EACCES, driver::kHciAuthenticationFailure}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik::bluez
