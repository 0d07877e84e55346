#include "link/read_c99.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "hex_bytes.h"
#include "link_fixture.h"
#include "platform/eventually.h"

namespace vornik {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using testing::Hex;

// The reader on a fake port: every read it issues is recorded with its size.
class TReadC99Test : public ::testing::Test {
 protected:
  testing::FakeChannel fake_;
  std::unique_ptr<TReadC99> reader_ =
      std::make_unique<TReadC99>(*fake_.channel, fake_.loop, fake_.host);
};

TEST_F(TReadC99Test, EmptyMessageTakesOneHeaderRead) {
  fake_.line->Feed(Hex("00 0E 00 00"));
  ASSERT_TRUE(fake_.loop.RunUntil([&] { return !fake_.host.messages.empty(); }));
  EXPECT_EQ(fake_.host.messages, std::vector<std::vector<std::uint8_t>>{Hex("00 0E 00 00")});
  EXPECT_THAT(fake_.line->ReadSizes(), Each(4u));
}

TEST_F(TReadC99Test, MessageIsReadAsHeaderThenPayload) {
  fake_.line->Feed(Hex("03 ED 00 03 01 01 00"));
  ASSERT_TRUE(fake_.loop.RunUntil([&] { return !fake_.host.messages.empty(); }));
  const auto sizes = fake_.line->ReadSizes();
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], 4u);
  EXPECT_EQ(sizes[1], 3u);
}

TEST_F(TReadC99Test, OversizedHeaderEndsTheProgramWithoutReadingOn) {
  fake_.line->Feed(Hex("04 00 0F D2"));
  fake_.line->Feed(std::vector<std::uint8_t>(4050, 0x55));
  fake_.line->Feed(Hex("00 0B 00 00"));
  ASSERT_TRUE(fake_.loop.RunUntil([&] { return !fake_.host.calls.empty(); }));
  EXPECT_THAT(fake_.host.calls, ElementsAre("CloseMainWindow"));
  EXPECT_TRUE(fake_.loop.IsQuitting());
  EXPECT_TRUE(fake_.host.messages.empty());
  EXPECT_THAT(fake_.line->ReadSizes(), ElementsAre(4u));
}

TEST_F(TReadC99Test, ReadErrorIsReportedOnceAndReadingStops) {
  fake_.line->FailReads(true);
  ASSERT_TRUE(fake_.loop.RunUntil([&] { return !fake_.host.calls.empty(); }));
  EXPECT_THAT(fake_.host.calls, ElementsAre("TerminateMonitor"));
  EXPECT_EQ(fake_.ui.boxes.size(), 1u);
  EXPECT_THAT(fake_.line->ReadSizes(), ElementsAre(4u));
}

TEST_F(TReadC99Test, ClosingWhileTheReaderWaitsDeliversNothing) {
  fake_.line->Feed(Hex("03 EE 00"));  // a header that never completes
  ASSERT_TRUE(fake_.line->WaitForWaitingRead(1));
  fake_.channel->Close();
  fake_.line->Feed(Hex("01 00 00 0B 00 00"));
  reader_.reset();
  fake_.loop.RunUntilIdle();
  EXPECT_TRUE(fake_.host.messages.empty());
  EXPECT_TRUE(fake_.ui.boxes.empty());
  EXPECT_THAT(fake_.line->Calls(), ElementsAre("purge", "purge", "close"));
}

TEST_F(TReadC99Test, BytesArrivingWhileTheLoopQuitsAreDroppedAndTheReadIsRepeated) {
  ASSERT_TRUE(fake_.line->WaitForWaitingRead(1));
  fake_.loop.Quit();
  fake_.line->Feed(Hex("03 EE 00 01 01"));
  ASSERT_TRUE(fake_.line->WaitForWaitingRead(2));
  EXPECT_THAT(fake_.line->ReadSizes(), ElementsAre(4u, 4u));
  fake_.loop.RunUntilIdle();
  EXPECT_TRUE(fake_.host.messages.empty());
}

// A read that ends with fewer bytes than it asked for is dropped whole and issued again, whether it
// was to bring the header or the payload; only full reads make up messages.
struct ShortReadCase {
  const char* name;
  std::size_t short_read;  // which read (counting from 1) ends short
  std::size_t count;       // with how many bytes
  const char* stream;
  std::vector<std::size_t> read_sizes;  // up to the read that waits for the next message
};

class TReadC99ShortReadTest : public TReadC99Test,
                              public ::testing::WithParamInterface<ShortReadCase> {};

TEST_P(TReadC99ShortReadTest, ShortReadIsDroppedAndIssuedAgain) {
  const ShortReadCase& c = GetParam();
  fake_.line->ShortenRead(c.short_read, c.count);
  fake_.line->Feed(Hex(c.stream));
  ASSERT_TRUE(fake_.loop.RunUntil([&] { return !fake_.host.messages.empty(); }));
  ASSERT_TRUE(fake_.line->WaitForWaitingRead(c.read_sizes.size()));
  fake_.loop.RunUntilIdle();
  EXPECT_EQ(fake_.host.messages,
            std::vector<std::vector<std::uint8_t>>{Hex("03 ED 00 03 01 01 00")});
  EXPECT_EQ(fake_.line->ReadSizes(), c.read_sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TReadC99ShortReadTest,
    ::testing::Values(ShortReadCase{"Header", 1, 2, "AA BB 03 ED 00 03 01 01 00", {4, 4, 3, 4}},
                      ShortReadCase{"Payload", 2, 1, "03 ED 00 03 FF 01 01 00", {4, 3, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A loop that takes the first post and refuses every later one, as a loop does once it has begun
// to quit, without saying so. It keeps the task it took for the test to run.
class RefusingLoop final : public EventLoop {
 public:
  bool Post(Task task) override {
    const std::lock_guard lock(mutex_);
    if (!taken_) {
      taken_ = std::move(task);
      return true;
    }
    task = Task();  // what the task carried goes with it
    ++refused_;
    return false;
  }
  TimerId StartTimer(Milliseconds, bool, Task) override { return 1; }
  void StopTimer(TimerId) override {}
  Milliseconds Now() const override { return Milliseconds(0); }
  void Sleep(Milliseconds) override {}
  void ProcessMessages() override {}
  void ProcessMessagesWaiting(Milliseconds) override {}
  void Quit() override {}
  bool IsQuitting() const override { return false; }

  int Refused() const {
    const std::lock_guard lock(mutex_);
    return refused_;
  }
  void RunTakenTask() {
    const std::lock_guard lock(mutex_);
    if (taken_) std::exchange(taken_, Task())();
  }

 private:
  mutable std::mutex mutex_;
  Task taken_;
  int refused_ = 0;
};

// The refused messages are freed with their tasks (the leak check of the sanitizer build sees any
// that is not), reach the host by no other road, and the reader goes on reading.
TEST(TReadC99HandOverTest, MessageWhosePostFailsIsDroppedAndReadingGoesOn) {
  RefusingLoop loop;
  FakeUiServices ui;
  testing::RecordingLinkHost host;
  auto line = std::make_shared<testing::FakePortLine>();
  TAsyncComm channel(std::make_unique<testing::FakeSerialPort>(line), loop, ui, host);
  TReadC99 reader(channel, loop, host);
  line->Feed(Hex("03 EE 00 01 01 00 0B 00 00 03 EF 00 01 02"));
  ASSERT_TRUE(testing::Eventually([&] { return loop.Refused() == 2; }));
  loop.RunTakenTask();
  EXPECT_EQ(host.messages, std::vector<std::vector<std::uint8_t>>{Hex("03 EE 00 01 01")});
}

}  // namespace
}  // namespace vornik
