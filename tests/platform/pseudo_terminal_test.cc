/*
 * Tests PseudoTerminal, which stands in for a serial device: it makes a terminal and a link to it
 * at the device path. The link follows the newest terminal and disappears with the last one. Bytes
 * the driver writes while no port is open wait for the next SerialPort::Open, and a stop request
 * ends a waiting ReadSome or ReadExactly.
 */
#include "platform/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "os_test_support.h"
#include "platform/root_dir.h"
#include "platform/serial_port.h"

namespace vornik {
namespace {

class PseudoTerminalTest : public ::testing::Test {
 protected:
  std::unique_ptr<PseudoTerminal> Make() {
    std::uint32_t error = 0;
    std::unique_ptr<PseudoTerminal> terminal = PseudoTerminal::Create(link_, &error);
    EXPECT_NE(terminal, nullptr) << error;
    return terminal;
  }

  testing::TempRoot root_;
  // Declared after root_, because members are built in declaration order and the path is derived
  // from the root.
  std::filesystem::path link_ = DevicePath(root_.path(), "COM5");
};

TEST_F(PseudoTerminalTest, LinkFollowsTheNewestTerminalAndGoesWithIt) {
  std::unique_ptr<PseudoTerminal> first = Make();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::filesystem::read_symlink(link_), first->slave_path());

  std::unique_ptr<PseudoTerminal> second = Make();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::filesystem::read_symlink(link_), second->slave_path());

  first.reset();
  // Destroying the older terminal must not remove a link that now points at the newer one.
  EXPECT_EQ(std::filesystem::read_symlink(link_), second->slave_path());
  second.reset();
  EXPECT_FALSE(std::filesystem::is_symlink(link_));
}

TEST_F(PseudoTerminalTest, LineSurvivesTheProgramClosingAndReopening) {
  std::unique_ptr<PseudoTerminal> driver = Make();
  ASSERT_NE(driver, nullptr);
  std::uint32_t error = 0;
  // Opening and closing the port once shows that the program's last close does not end the line
  // for the driver.
  SerialPort::Open(link_, &error).reset();
  ASSERT_EQ(error, kErrorSuccess);

  // What the driver sends while the port is closed waits for the next opener.
  const std::vector<std::uint8_t> bytes = {0x0D, 0x0A, 0x03, 0x7F};
  ASSERT_TRUE(driver->WriteAll(bytes));
  std::unique_ptr<SerialPort> port = SerialPort::Open(link_, &error);
  ASSERT_NE(port, nullptr) << error;
  std::vector<std::uint8_t> received(bytes.size());
  EXPECT_EQ(port->Read(received).status, IoStatus::kOk);
  // Carriage return, line feed, 0x03 and 0x7F are bytes a terminal in its default mode may act on,
  // so equality shows they pass through raw.
  EXPECT_EQ(received, bytes);
}

TEST_F(PseudoTerminalTest, StopTokenEndsAWaitingRead) {
  std::unique_ptr<PseudoTerminal> driver = Make();
  ASSERT_NE(driver, nullptr);
  // The starting values differ from the expected ones, so the checks fail unless both reads really
  // returned.
  std::size_t got = 1;
  bool complete = true;
  {
    // Nothing is ever written, so both reads can end only through the stop that the jthread
    // destructor requests.
    std::jthread reader([&](std::stop_token stop) {
      std::vector<std::uint8_t> buffer(8);
      got = driver->ReadSome(buffer, stop);
      complete = driver->ReadExactly(buffer, stop);
    });
  }  // the jthread requests the stop and joins here
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(complete);
}

}  // namespace
}  // namespace vornik
