// The driver core over the BlueZ radio: the connection test and a client port go through the
// daemon's profiles as they go through the simulator's devices.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "bluez/bluez_radio.h"
#include "bluez/fake_adapter_client.h"
#include "bluez/fake_profile_client.h"
#include "bluez/socket_pair_dialer.h"
#include "bluez/socket_sdp_transports.h"
#include "driver/c99_wire.h"
#include "driver/driver.h"
#include "driver/driver_doubles.h"
#include "driver/driver_messages.h"
#include "driver/driver_requests.h"
#include "platform/eventually.h"
#include "platform/win_error.h"

namespace vornik::bluez {
namespace {

using ::testing::Contains;
using driver::testing::Bytes;
using driver::testing::Hex;
using driver::testing::OpcodeOf;

constexpr driver::BD_ADDR kPrinter = {6, 5, 4, 3, 2, 1};

class BluezDriverTest : public ::testing::Test {
 protected:
  BluezDriverTest() {
    adapter.devices[kPrinter] = {kPrinter, 0x040680, "Drucker"};
    driver.ChannelOpened();
  }

  // One turn of the driver's loop over the channels' sockets, then the timers due now.
  void Turn() {
    std::vector<pollfd> entries;
    radio.channel_sockets().AddEntries(entries);
    if (!entries.empty()) ::poll(entries.data(), entries.size(), 10);
    for (const pollfd& entry : entries) radio.channel_sockets().Ready(entry);
    driver.AdvanceTo(driver.now());
  }
  template <typename Predicate>
  bool TurnUntil(Predicate done) {
    return vornik::testing::Eventually([&] {
      Turn();
      return done();
    });
  }
  std::vector<std::uint16_t> Opcodes() const {
    std::vector<std::uint16_t> opcodes;
    for (const Bytes& message : output.to_program) opcodes.push_back(OpcodeOf(message));
    return opcodes;
  }

  driver::testing::RecordingOutput output;
  driver::DriverContext context{driver::DriverSettings{}, output};
  FakeAdapterClient adapter;
  int sdp_connect_error = EAFNOSUPPORT;  // what connecting to a device's SDP server fails with
  SocketSdpTransports transports{context, [this](const driver::BD_ADDR&) {
                                   return std::variant<UniqueFd, int>(sdp_connect_error);
                                 }};
  FakeProfileClient profiles;
  SocketPairDialer dialer;
  BluezRadio radio{context, adapter, transports, profiles, dialer.Dial()};
  driver::testing::ListedRecords records;
  driver::testing::FakeLinkKeys keys;
  driver::Driver driver{context, radio, records, keys};
};

TEST_F(BluezDriverTest, TheConnectionTestConnectsThroughTheDaemonsProfile) {
  // An RFCOMM test to the printer's channel 3, without authentication.
  driver.FromProgram(Hex("00 0C 00 11 00 03 03 06 05 04 03 02 01 00 00 00 00 00 00 00 00"));
  ASSERT_EQ(profiles.connections.size(), 1u);
  EXPECT_EQ(profiles.connections[0].address, kPrinter);
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  EXPECT_THAT(output.to_program, Contains(Hex("03 F8 00 06 06 05 04 03 02 01")));  // connected

  // The printer closes: the program hears that the RFCOMM channel closed.
  output.to_program.clear();
  remote.Reset();
  ASSERT_TRUE(TurnUntil([&] { return !output.to_program.empty(); }));
  EXPECT_THAT(Opcodes(), Contains(driver::C99OC_RFCOMM_CLOSED));

  // A printer that does not offer the service: the failure with its code, as the simulator reports.
  output.to_program.clear();
  driver.FromProgram(Hex("00 0C 00 11 00 03 03 06 05 04 03 02 01 00 00 00 00 00 00 00 00"));
  profiles.Answer(ConnectOutcome::kRefused);
  ASSERT_TRUE(TurnUntil([&] { return !output.to_program.empty(); }));
  EXPECT_THAT(output.to_program, Contains(Hex("03 E9 00 08 06 05 04 03 02 01 03 00")));  // 1001, 768
}

TEST_F(BluezDriverTest, TheConnectionTestReachesAnL2capPsm) {
  // An L2CAP test to the printer's PSM 0x1001 (its Hardcopy data channel), without authentication.
  driver.FromProgram(Hex("00 01 00 10 10 01 06 05 04 03 02 01 00 00 00 00 00 00 00 00"));
  ASSERT_EQ(dialer.dialed.size(), 1u);
  EXPECT_EQ(dialer.dialed[0].address, kPrinter);
  EXPECT_EQ(dialer.dialed[0].target.psm, 0x1001);
  ASSERT_TRUE(TurnUntil([&] { return !output.to_program.empty(); }));
  EXPECT_THAT(Opcodes(), Contains(driver::C99OC_L2CAP_CONNECTED));
  EXPECT_THAT(Opcodes(), ::testing::Not(Contains(driver::C99OC_L2CAP_CLOSED)));

  // The printer closes: the program hears that the L2CAP channel closed.
  output.to_program.clear();
  dialer.dialed[0].remote.Reset();
  ASSERT_TRUE(TurnUntil([&] { return !output.to_program.empty(); }));
  EXPECT_THAT(Opcodes(), Contains(driver::C99OC_L2CAP_CLOSED));
}

TEST_F(BluezDriverTest, ADeviceThatRefusesItsServiceQueryStillGetsItsNameAsked) {
  // The search cycle's query of a device without a name, which asks for the name with it; the
  // printer answers its page but refuses the SDP channel.
  sdp_connect_error = ECONNREFUSED;
  driver.FromProgram(Hex("00 14 00 17 06 05 04 03 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"));
  ASSERT_TRUE(TurnUntil([&] {
    const std::vector<std::uint16_t> opcodes = Opcodes();
    return std::find(opcodes.begin(), opcodes.end(), driver::C99OC_SDP_COMPLETE) != opcodes.end();
  }));
  const auto name = std::find(output.to_program.begin(), output.to_program.end(),
                              driver::RemoteNameComplete(driver::kHciSuccess, kPrinter, "Drucker"));
  const auto complete = std::find(output.to_program.begin(), output.to_program.end(),
                                  driver::SdpComplete(kPrinter, kSdpStatusRefused));
  ASSERT_NE(name, output.to_program.end());
  ASSERT_NE(complete, output.to_program.end());
  EXPECT_LT(name, complete);  // the name is in the device list before the query ends
}

TEST_F(BluezDriverTest, AClientPortExchangesBytesWithTheDeviceAndReportsALostLink) {
  driver::PortRecord record{*driver::ParsePortName("COM5"), {}};
  record.info.BD_ADDR = kPrinter;
  record.info.PSM = driver::kRfcommPsm;
  record.info.SCN = 3;
  record.info.UUID = driver::UuidFrom16(0x1101);
  record.info.PORTNAME = "COM5";
  records.records = {record};
  ASSERT_EQ(driver.DeviceControl(driver::DriverDevice::kChannel, driver::kRenumeratePorts, {}, 4096).error,
            kErrorSuccess);
  const driver::PortName com5 = *driver::ParsePortName("COM5");
  driver.PortOpened(com5);
  driver.FromPort(com5, Bytes{'A', 'T', '\r'});
  UniqueFd remote = profiles.Answer(ConnectOutcome::kConnected);
  EXPECT_EQ(driver.FindPort(com5)->state(), driver::PortState::kConnected);

  // What the application wrote before the channel stood reaches the device; its answer the port.
  char got[8] = {};
  ASSERT_TRUE(TurnUntil([&] { return ::recv(remote.get(), got, sizeof got, MSG_DONTWAIT) == 3; }));
  EXPECT_EQ(std::string(got, 3), "AT\r");
  ASSERT_EQ(::send(remote.get(), "OK", 2, 0), 2);
  ASSERT_TRUE(TurnUntil([&] { return output.to_port["COM5"].size() == 2; }));
  EXPECT_EQ(driver.FindPort(com5)->bytes_received(), 2u);
  EXPECT_EQ(driver.FindPort(com5)->bytes_sent(), 3u);

  // The printer vanishes: text message 2 (a serial port's lost link), the port waits to call again.
  output.to_program.clear();
  adapter.Forget(kPrinter);
  EXPECT_THAT(Opcodes(), Contains(driver::C99OC_TEXT_MESSAGE));
  EXPECT_EQ(driver.FindPort(com5)->state(), driver::PortState::kWaiting);
}

}  // namespace
}  // namespace vornik::bluez
