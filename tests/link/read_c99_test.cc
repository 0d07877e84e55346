#include "link/read_c99.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "hex_bytes.h"
#include "link_fixture.h"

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

// A loop that refuses every post, as one does once it has begun to quit, without saying so.
class RefusingLoop final : public EventLoop {
 public:
  bool Post(Task task) override {
    task = Task();  // what the task carried goes with it
    refused.fetch_add(1);
    refused.notify_all();
    return false;
  }
  TimerId StartTimer(Milliseconds, bool, Task) override { return 1; }
  void StopTimer(TimerId) override {}
  Milliseconds Now() const override { return Milliseconds(0); }
  void Sleep(Milliseconds) override {}
  void ProcessMessages() override {}
  void Quit() override {}
  bool IsQuitting() const override { return false; }

  std::atomic<int> refused{0};
};

TEST(TReadC99HandOverTest, MessageWhosePostFailsIsFreed) {
  RefusingLoop loop;
  FakeUiServices ui;
  testing::RecordingLinkHost host;
  auto line = std::make_shared<testing::FakePortLine>();
  TAsyncComm channel(std::make_unique<testing::FakeSerialPort>(line), loop, ui, host);
  TReadC99 reader(channel, loop, host);
  line->Feed(Hex("03 EE 00 01 01 00 0B 00 00"));
  for (int seen = loop.refused.load(); seen < 2; seen = loop.refused.load()) {
    loop.refused.wait(seen);
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace vornik
