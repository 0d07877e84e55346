/*
 * Tests SerialPort against a pseudo terminal that acts as the driver side at a device path under a
 * fresh root. The fixture creates the driver before opening the port, so the device exists.
 * StartRead lets a test act only once a read is already waiting on another thread. The tests cover
 * byte transparency, reads that wait for the whole buffer, Close and Purge ending a waiting read,
 * exclusive opening within and across processes, reopening, and the driver going away.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "os_test_support.h"
#include "platform/blocked_thread.h"
#include "platform/process_spawn.h"
#include "platform/pseudo_terminal.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

// Holds 0 to 255 in order. The size of 256 stops iota before the uint8_t counter would wrap.
std::vector<std::uint8_t> AllByteValues() {
  std::vector<std::uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

// Runs `read` on another thread and returns once it waits for bytes; the result comes later.
std::future<IoResult> StartRead(SerialPort& port, std::vector<std::uint8_t>& buffer) {
  // The reading thread sends its thread id back, so the caller can watch whether that thread is
  // blocked.
  std::promise<pid_t> started;
  std::future<pid_t> reader = started.get_future();
  std::future<IoResult> result = std::async(std::launch::async, [&port, &buffer, &started] {
    started.set_value(testing::ThisThreadId());
    return port.Read(buffer);
  });
  const pid_t tid = reader.get();
  // Waiting until the thread blocks makes later writes, Close or Purge meet a read already in
  // progress. A future from std::async waits in its destructor, so port and buffer must outlive
  // it.
  EXPECT_TRUE(testing::Eventually([&] { return testing::IsBlocked(tid); }));
  return result;
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::uint32_t error = 0;
    // The driver end is made first, so the device exists when Open runs.
    driver_ = PseudoTerminal::Create(path_, &error);
    ASSERT_NE(driver_, nullptr) << error;
    port_ = SerialPort::Open(path_, &error);
    ASSERT_NE(port_, nullptr) << error;
  }

  testing::TempRoot root_;
  std::filesystem::path path_ = DevicePath(root_.path(), "COM99");
  std::unique_ptr<PseudoTerminal> driver_;
  // Declared after driver_, so it is destroyed first and the port closes while the driver still
  // exists.
  std::unique_ptr<SerialPort> port_;
};

// All 256 values, control bytes included, must pass in both directions with none translated or
// dropped.
TEST_F(SerialPortTest, EveryByteValueCrossesUnchangedBothWays) {
  const std::vector<std::uint8_t> bytes = AllByteValues();

  const IoResult written = port_->Write(bytes);
  EXPECT_EQ(written.status, IoStatus::kOk);
  EXPECT_EQ(written.transferred, bytes.size());
  std::vector<std::uint8_t> at_driver(bytes.size());
  ASSERT_TRUE(driver_->ReadExactly(at_driver));
  EXPECT_EQ(at_driver, bytes);

  ASSERT_TRUE(driver_->WriteAll(bytes));
  std::vector<std::uint8_t> at_program(bytes.size());
  const IoResult read = port_->Read(at_program);
  EXPECT_EQ(read.status, IoStatus::kOk);
  EXPECT_EQ(read.transferred, bytes.size());
  EXPECT_EQ(at_program, bytes);
}

TEST_F(SerialPortTest, ReadCompletesOnlyWithAllBytesHoweverTheyAreSplit) {
  std::vector<std::uint8_t> buffer(6);
  std::future<IoResult> read = StartRead(*port_, buffer);
  // There are six separate one-byte writes, and the read completes only after the sixth.
  for (const std::uint8_t byte : {1, 2, 3, 4, 5, 6}) {
    ASSERT_TRUE(driver_->WriteAll(std::vector<std::uint8_t>{byte}));
  }
  const IoResult result = read.get();
  EXPECT_EQ(result.status, IoStatus::kOk);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SerialPortTest, CloseEndsAWaitingReadAndEveryLaterCall) {
  std::vector<std::uint8_t> buffer(4);
  std::future<IoResult> read = StartRead(*port_, buffer);
  port_->Close();
  // The waiting read ends with kAborted, and so does every call made after Close.
  EXPECT_EQ(read.get().status, IoStatus::kAborted);

  EXPECT_EQ(port_->Read(buffer).status, IoStatus::kAborted);
  EXPECT_EQ(port_->Write(buffer).status, IoStatus::kAborted);
}

TEST_F(SerialPortTest, PurgeEndsAWaitingReadAndThePortGoesOn) {
  std::vector<std::uint8_t> buffer(4);
  std::future<IoResult> read = StartRead(*port_, buffer);
  // A purge before the read has begun does not concern it, so purge until one reaches it.
  while (read.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) port_->Purge();
  EXPECT_EQ(read.get().status, IoStatus::kAborted);

  const std::vector<std::uint8_t> bytes = {9, 8, 7, 6};
  ASSERT_TRUE(driver_->WriteAll(bytes));
  // After the purge, the port reads normally again.
  EXPECT_EQ(port_->Read(buffer).status, IoStatus::kOk);
  EXPECT_EQ(buffer, bytes);
}

TEST_F(SerialPortTest, PurgeDiscardsWhatTheProgramHasNotReadYet) {
  ASSERT_TRUE(driver_->WriteAll(std::vector<std::uint8_t>{1, 2, 3}));
  // The three bytes received but not yet read are discarded, so only the byte sent afterwards
  // arrives.
  port_->Purge();
  ASSERT_TRUE(driver_->WriteAll(std::vector<std::uint8_t>{0xAA}));
  std::vector<std::uint8_t> one(1);
  EXPECT_EQ(port_->Read(one).status, IoStatus::kOk);
  EXPECT_EQ(one[0], 0xAA);
}

TEST_F(SerialPortTest, ASecondOpenIsRefusedUntilTheFirstIsClosed) {
  std::uint32_t error = 0;
  // The fixture already holds the port, so a second Open in the same process is refused.
  EXPECT_EQ(SerialPort::Open(path_, &error), nullptr);
  EXPECT_EQ(error, kErrorAccessDenied);

  port_->Close();
  // On success Open sets error back to kErrorSuccess, and the returned port is dropped at the end
  // of the statement.
  EXPECT_NE(SerialPort::Open(path_, &error), nullptr);
  EXPECT_EQ(error, kErrorSuccess);
}

TEST_F(SerialPortTest, AnotherProcessCannotOpenAHeldPort) {
  const std::filesystem::path out = root_.path() / "open-port.out";
  // The helper process tries to open the held port and writes the error code it got into out as
  // decimal text.
  ASSERT_EQ(SpawnProcess(std::vector<std::string>{VORNIK_PLATFORM_TEST_HELPER, "open-port",
                                                  path_.native(), out.native()}),
            kErrorSuccess);
  EXPECT_EQ(testing::AwaitFile(out), std::to_string(kErrorAccessDenied));
}

TEST_F(SerialPortTest, ReopenedPortStillReachesTheDriver) {
  port_->Close();
  std::uint32_t error = 0;
  port_ = SerialPort::Open(path_, &error);
  ASSERT_NE(port_, nullptr) << error;

  const std::vector<std::uint8_t> bytes = {0x10, 0x20};
  ASSERT_EQ(port_->Write(bytes).status, IoStatus::kOk);
  std::vector<std::uint8_t> at_driver(2);
  ASSERT_TRUE(driver_->ReadExactly(at_driver));
  EXPECT_EQ(at_driver, bytes);
}

TEST_F(SerialPortTest, DriverGoneFailsReadAndWriteWithAnErrorCode) {
  std::vector<std::uint8_t> buffer(4);
  std::future<IoResult> read = StartRead(*port_, buffer);
  // Destroying the driver end while a read waits makes that read fail.
  driver_.reset();
  const IoResult result = read.get();
  EXPECT_EQ(result.status, IoStatus::kFailed);
  // kFailed comes with an error code other than kErrorSuccess, for the waiting read and for a
  // later write alike.
  EXPECT_NE(result.error, kErrorSuccess);

  const IoResult written = port_->Write(buffer);
  EXPECT_EQ(written.status, IoStatus::kFailed);
  EXPECT_NE(written.error, kErrorSuccess);
}

TEST(SerialPortOpenTest, MissingPortIsFileNotFound) {
  testing::TempRoot root;
  std::uint32_t error = 0;
  // No driver was created, so nothing exists at the device path.
  EXPECT_EQ(SerialPort::Open(DevicePath(root.path(), "COM99"), &error), nullptr);
  EXPECT_EQ(error, kErrorFileNotFound);
}

}  // namespace
}  // namespace vornik
