// The reader on a real pseudo-terminal, with the driver's end written by the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hex_bytes.h"
#include "link/async_comm.h"
#include "link/read_c99.h"
#include "platform/fake_event_loop.h"
#include "platform/pseudo_terminal.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "recording_link_host.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using testing::Hex;
using Bytes = std::vector<std::uint8_t>;

// What the reads on a port did: each read's size when it started, its status when it ended.
// Shared between the test and the port, which the channel releases on its own schedule.
class ReadLog {
 public:
  // Called on the port's thread as each read begins; notify_all wakes every WaitFor caller so it
  // can recheck its counts.
  void Started(std::size_t size) {
    const std::lock_guard lock(mutex_);
    started_.push_back(size);
    changed_.notify_all();
  }
  // Called after the inner read returns, so a read that is still blocked has a start entry but no
  // end entry.
  void Ended(IoStatus status) {
    const std::lock_guard lock(mutex_);
    ended_.push_back(status);
    changed_.notify_all();
  }
  // Returns a copy taken under the lock, because the port's thread may still be appending while
  // the test inspects the log.
  std::vector<std::size_t> Started() {
    const std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<IoStatus> Ended() {
    const std::lock_guard lock(mutex_);
    return ended_;
  }
  // Waits until `started` reads have started and `ended` have ended; the limit only keeps a
  // broken test from hanging.
  bool WaitFor(std::size_t started, std::size_t ended) {
    std::unique_lock lock(mutex_);
    // The predicate form rechecks the counts after spurious wakeups. After 20 seconds it returns
    // false, which the callers turn into a failed ASSERT.
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return started_.size() >= started && ended_.size() >= ended; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> started_;
  std::vector<IoStatus> ended_;
};

// Passes every call to the real port and logs the reads.
class ObservedPort final : public SerialPort {
 public:
  ObservedPort(std::unique_ptr<SerialPort> port, std::shared_ptr<ReadLog> log)
      : inner_(std::move(port)), log_(std::move(log)) {}

  // The start is logged before the inner read blocks, which lets a test see that a read is waiting
  // even when no byte has arrived yet.
  IoResult Read(std::span<std::uint8_t> buffer) override {
    log_->Started(buffer.size());
    const IoResult result = inner_->Read(buffer);
    log_->Ended(result.status);
    return result;
  }
  IoResult Write(std::span<const std::uint8_t> bytes) override { return inner_->Write(bytes); }
  void Purge() override { inner_->Purge(); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<SerialPort> inner_;
  std::shared_ptr<ReadLog> log_;
};

// Builds a C99 message: a big-endian opcode, a big-endian length, then the payload from byte 4.
// Payload byte i is i*31 truncated to 8 bits, so byte 9 is 279 - 256 = 23, and a shifted or
// dropped byte changes the content.
Bytes Message(std::uint16_t opcode, std::size_t payload_size) {
  Bytes bytes(kC99HeaderSize + payload_size);
  WriteBe16(bytes.data(), opcode);
  WriteBe16(bytes.data() + 2, static_cast<std::uint16_t>(payload_size));
  for (std::size_t i = 0; i < payload_size; ++i) bytes[4 + i] = static_cast<std::uint8_t>(i * 31);
  return bytes;
}

class TReadC99PtyTest : public ::testing::Test {
 protected:
  // If either ASSERT fails, SetUp returns early and no channel or reader is built.
  void SetUp() override {
    const auto link = DevicePath(root_.path(), "COM99");
    std::uint32_t error = 0;
    driver_ = PseudoTerminal::Create(link, &error);
    ASSERT_NE(driver_, nullptr) << error;
    auto port = SerialPort::Open(link, &error);
    ASSERT_NE(port, nullptr) << error;
    // The channel owns the ObservedPort, while reads_ stays shared, so the log outlives the port
    // whenever the channel releases it.
    channel_ = std::make_unique<TAsyncComm>(std::make_unique<ObservedPort>(std::move(port), reads_),
                                            loop_, ui_, host_);
    // The reader starts reading as soon as it is built; the closing test waits for that first read
    // without writing anything.
    reader_ = std::make_unique<TReadC99>(*channel_, loop_, host_);
  }

  bool WaitForMessages(std::size_t count) {
    // Messages reach the host only through tasks run by the fake loop, so the loop has to be
    // driven until enough have been delivered.
    return loop_.RunUntil([&] { return host_.messages.size() >= count; });
  }

  // Members are destroyed in reverse order, so the temporary root outlives the terminal, port and
  // channel that use paths under it.
  TempRoot root_;
  std::unique_ptr<PseudoTerminal> driver_;
  FakeEventLoop loop_;
  FakeUiServices ui_;
  testing::RecordingLinkHost host_;
  std::shared_ptr<ReadLog> reads_ = std::make_shared<ReadLog>();
  std::unique_ptr<TAsyncComm> channel_;
  std::unique_ptr<TReadC99> reader_;  // ends before the channel goes
};

// Length 0 makes the 4-byte header the whole message, so after delivery the reader at once issues
// the next 4-byte header read. WaitFor(2, 1) waits for exactly that state.
TEST_F(TReadC99PtyTest, EmptyMessageArrivesAfterOneFourByteRead) {
  ASSERT_TRUE(driver_->WriteAll(Hex("00 0E 00 00")));
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_THAT(host_.messages, ElementsAre(Hex("00 0E 00 00")));
  ASSERT_TRUE(reads_->WaitFor(2, 1));
  EXPECT_THAT(reads_->Started(), ElementsAre(4u, 4u));  // the second waits for the next header
}

// The payload is requested by one read of its full length, here 4049 bytes. IsSupersetOf allows
// the later header reads that may have started.
TEST_F(TReadC99PtyTest, LargestPayloadIsAccepted) {
  const Bytes message = Message(1024, MAX_LEN_READ_DATA - 1);
  ASSERT_TRUE(driver_->WriteAll(message));
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_THAT(host_.messages, ElementsAre(message));
  EXPECT_THAT(reads_->Started(), ::testing::IsSupersetOf({4u, 4049u}));
}

TEST_F(TReadC99PtyTest, OversizedHeaderEndsTheProgramWithoutReadingThePayload) {
  const Bytes message = Message(1024, MAX_LEN_READ_DATA);
  // The payload may not fit the terminal's queue while nobody reads it: write it aside.
  std::jthread writer([&](std::stop_token stop) { driver_->WriteAll(message, stop); });
  ASSERT_TRUE(loop_.RunUntil([&] { return !host_.calls.empty(); }));
  // The oversized length makes the reader ask the host to close the main window and quit the loop,
  // and it never requests the payload.
  EXPECT_THAT(host_.calls, ElementsAre("CloseMainWindow"));
  EXPECT_TRUE(loop_.IsQuitting());
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_THAT(reads_->Started(), ElementsAre(4u));
  reader_.reset();
}

TEST_F(TReadC99PtyTest, TwoMessagesInOneBurstArriveAsTwoInOrder) {
  // 03EE with length 1 and 03ED with length 3 make 5- and 7-byte messages. The reader has to split
  // the 12-byte burst using the lengths in the headers.
  const Bytes first = Hex("03 EE 00 01 01");
  const Bytes second = Hex("03 ED 00 03 01 01 00");
  Bytes burst = first;
  burst.insert(burst.end(), second.begin(), second.end());
  ASSERT_TRUE(driver_->WriteAll(burst));
  ASSERT_TRUE(WaitForMessages(2));
  EXPECT_THAT(host_.messages, ElementsAre(first, second));
}

TEST_F(TReadC99PtyTest, PayloadWrittenInSmallPiecesArrivesWhole) {
  const Bytes message = Message(1005, 600);
  // 604 bytes go out as 86 pieces of 7 and a last piece of 2, with a yield between them so the
  // reader's thread can run in between.
  for (std::size_t at = 0; at < message.size(); at += 7) {
    const std::size_t size = std::min<std::size_t>(7, message.size() - at);
    ASSERT_TRUE(driver_->WriteAll(std::span(message).subspan(at, size)));
    std::this_thread::yield();
  }
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_THAT(host_.messages, ElementsAre(message));
  // However many pieces were written, the payload read still started with a request for all 600
  // bytes.
  EXPECT_THAT(reads_->Started(), ::testing::IsSupersetOf({4u, 600u}));
}

TEST_F(TReadC99PtyTest, ClosingWhileTheReaderWaitsEndsTheReadAndDeliversNothing) {
  // Waits until the reader's first header read is blocked in the port before closing.
  ASSERT_TRUE(reads_->WaitFor(1, 0));
  channel_->Close();
  ASSERT_TRUE(reads_->WaitFor(1, 1));
  // Closing ends the blocked read with kAborted, and the reader then reports no error box.
  EXPECT_THAT(reads_->Ended(), ElementsAre(IoStatus::kAborted));
  // Bytes written after the close must not become a message, even once the loop has drained every
  // pending task.
  ASSERT_TRUE(driver_->WriteAll(Hex("00 0E 00 00")));
  reader_.reset();
  loop_.RunUntilIdle();
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
}  // namespace vornik
