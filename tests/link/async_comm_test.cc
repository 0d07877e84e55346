/*
 * Tests TAsyncComm through FakeChannel. Its FakePortLine scripts the IoResult of each write and
 * feeds bytes to reads, a fake UI records message boxes, and a fake host records calls such as
 * TerminateMonitor. The checks cover how each write outcome maps to a returned count, an error box
 * and an end of the monitor. They also cover refusal of nested writes, a closed channel, the purge
 * and close order when the port is swapped, and a read error that is only reported later, on the
 * UI loop.
 */
#include "link/async_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_bytes.h"
#include "link_fixture.h"

namespace vornik {
namespace {

using testing::Hex;

// The exact boxes the channel raises on a write or a read error; tests compare whole specs, so any
// change to text or caption fails them.
const MessageBoxSpec kWriteErrorBox = {.text = "Fehler beim Schreiben auf COM",
                                       .caption = "FEHLER"};
const MessageBoxSpec kReadErrorBox = {.text = "Fehler != ERROR_IO_PENDING",
                                      .caption = "Lesefehler"};

class TAsyncCommTest : public ::testing::Test {
 protected:
  // Records boxes and the host's calls in one sequence, to check their order.
  void SetUp() override {
    // Only the text of each box is kept, which is what Order() compares.
    fake_.ui.on_box = [this](const MessageBoxSpec& box) { order_.push_back(box.text); };
  }
  std::vector<std::string> Order() {
    std::vector<std::string> order = order_;
    for (const auto& call : fake_.host.calls) order.push_back(call);
    return order;
  }

  testing::FakeChannel fake_;
  TAsyncComm& channel_ = *fake_.channel;
  std::vector<std::string> order_;
};

struct WriteCase {
  const char* name;
  IoResult result;
  std::uint32_t returned;
  std::vector<MessageBoxSpec> boxes;
  std::vector<std::string> host_calls;
};

TEST_F(TAsyncCommTest, WriteOutcomes) {
  // Each row gives the scripted result, the count WriteData must return, the boxes and the host
  // calls; a timed-out write returns 0 even though its result says 2 bytes moved, and only kFailed
  // reaches TerminateMonitor.
  const std::vector<WriteCase> cases = {
      {"completed", {IoStatus::kOk, 4, kErrorSuccess}, 4, {}, {}},
      {"completed short", {IoStatus::kOk, 3, kErrorSuccess}, 3, {}, {}},
      {"pending, aborted",
       {IoStatus::kAborted, 0, kErrorOperationAborted},
       0,
       {kWriteErrorBox},
       {}},
      {"pending, timed out", {IoStatus::kTimedOut, 2, kErrorTimeout}, 0, {kWriteErrorBox}, {}},
      {"failed at once",
       {IoStatus::kFailed, 0, kErrorGenFailure},
       0,
       {kWriteErrorBox},
       {"TerminateMonitor"}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh FakeChannel per case, so boxes and calls from one case never show up in the next.
    testing::FakeChannel fake;
    fake.line->ScriptWrite(c.result);
    EXPECT_EQ(fake.channel->WriteData(Hex("00 0B 00 00")), c.returned);
    EXPECT_EQ(fake.ui.boxes, c.boxes);
    EXPECT_EQ(fake.host.calls, c.host_calls);
    // The in-use flag must be cleared after every outcome, errors too, or every later write would
    // be refused.
    EXPECT_FALSE(fake.channel->WriteInUse());
  }
}

TEST_F(TAsyncCommTest, FatalWriteErrorShowsTheBoxBeforeTheEnd) {
  fake_.line->ScriptWrite({IoStatus::kFailed, 0, kErrorGenFailure});
  channel_.WriteData(Hex("00 0B 00 00"));
  EXPECT_EQ(Order(), (std::vector<std::string>{kWriteErrorBox.text, "TerminateMonitor"}));
}

TEST_F(TAsyncCommTest, WriteThatCannotStartOnAClosedChannelIsSilent) {
  // Closing inside the write turns the invalid-handle failure into a write on a closed channel,
  // which must stay silent, unlike the kFailed row above.
  fake_.line->during_write = [this] { channel_.Close(); };
  fake_.line->ScriptWrite({IoStatus::kFailed, 0, kErrorInvalidHandle});
  EXPECT_EQ(channel_.WriteData(Hex("00 0B 00 00")), 0u);
  EXPECT_TRUE(fake_.ui.boxes.empty());
  EXPECT_TRUE(fake_.host.calls.empty());
}

TEST_F(TAsyncCommTest, WriteWhileAnotherRunsReturnsZeroAndWritesNothing) {
  std::uint32_t nested = 99;
  // The hook runs inside the outer write, so the inner call sees the channel in use and returns 0
  // without reaching the line.
  fake_.line->during_write = [this, &nested] {
    EXPECT_TRUE(channel_.WriteInUse());
    nested = channel_.WriteData(Hex("00 15 00 00"));
  };
  EXPECT_EQ(channel_.WriteData(Hex("00 0B 00 00")), 4u);
  EXPECT_EQ(nested, 0u);
  EXPECT_EQ(fake_.line->Writes(), std::vector<std::vector<std::uint8_t>>{Hex("00 0B 00 00")});
  EXPECT_FALSE(channel_.WriteInUse());
}

TEST_F(TAsyncCommTest, WriteInsideTheErrorBoxIsRefused) {
  fake_.line->ScriptWrite({IoStatus::kTimedOut, 0, kErrorTimeout});
  std::uint32_t nested = 99;
  // The box is shown while the failing write still holds the channel, so a write made from inside
  // the box is refused as well.
  fake_.ui.on_box = [this, &nested](const MessageBoxSpec&) {
    nested = channel_.WriteData(Hex("00 15 00 00"));
  };
  channel_.WriteData(Hex("00 0B 00 00"));
  EXPECT_EQ(nested, 0u);
  // The outer write timed out, so the line recorded nothing, and the nested one never got there.
  EXPECT_TRUE(fake_.line->Writes().empty());
}

TEST_F(TAsyncCommTest, ClosedChannelWritesAndReadsNothing) {
  channel_.Close();
  std::vector<std::uint8_t> buffer(4);
  EXPECT_FALSE(channel_.IsOpen());
  EXPECT_EQ(channel_.WriteData(Hex("00 0B 00 00")), 0u);
  const ChannelRead read = channel_.ReadData(buffer);
  EXPECT_EQ(read.count, 0u);
  EXPECT_FALSE(read.fatal);
  EXPECT_TRUE(fake_.line->Writes().empty());
  EXPECT_TRUE(fake_.ui.boxes.empty());
}

TEST_F(TAsyncCommTest, SetHandlePurgesTheNewPortAndCloseAbortsThenReleases) {
  // The fixture's first port was purged once when the channel took it.
  EXPECT_EQ(fake_.line->Calls(), std::vector<std::string>{"purge"});
  auto next = std::make_shared<testing::FakePortLine>();
  channel_.SetHandle(std::make_unique<testing::FakeSerialPort>(next));
  // Swapping ports gives the old port a second purge and then a close, while the new port is only
  // purged.
  EXPECT_EQ(fake_.line->Calls(), (std::vector<std::string>{"purge", "purge", "close"}));
  EXPECT_EQ(next->Calls(), std::vector<std::string>{"purge"});
  EXPECT_TRUE(channel_.IsOpen());

  // A null handle releases the current port the same way and leaves the channel closed.
  channel_.SetHandle(nullptr);
  EXPECT_FALSE(channel_.IsOpen());
  EXPECT_EQ(next->Calls(), (std::vector<std::string>{"purge", "purge", "close"}));
}

TEST_F(TAsyncCommTest, ReadDeliversExactlyTheAskedBytes) {
  // Five bytes are fed but the buffer holds four, so the read returns exactly four and the fifth
  // stays on the line.
  fake_.line->Feed(Hex("03 EE 00 01 01"));
  std::vector<std::uint8_t> buffer(4);
  const ChannelRead read = channel_.ReadData(buffer);
  EXPECT_EQ(read.count, 4u);
  EXPECT_EQ(buffer, Hex("03 EE 00 01"));
}

TEST_F(TAsyncCommTest, ReadErrorIsReportedOnTheUiThreadThenEndsTheProgram) {
  fake_.line->FailReads(true);
  std::vector<std::uint8_t> buffer(4);
  const ChannelRead read = channel_.ReadData(buffer);
  EXPECT_EQ(read.count, 0u);
  EXPECT_TRUE(read.fatal);
  EXPECT_TRUE(fake_.ui.boxes.empty());  // nothing happens on the reading thread itself

  // The box and TerminateMonitor only come once the loop runs the posted task, and the box comes
  // first.
  fake_.loop.RunUntilIdle();
  EXPECT_EQ(fake_.ui.boxes, std::vector<MessageBoxSpec>{kReadErrorBox});
  EXPECT_EQ(Order(), (std::vector<std::string>{kReadErrorBox.text, "TerminateMonitor"}));
}

}  // namespace
}  // namespace vornik
