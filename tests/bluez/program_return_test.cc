// The program that a card pulled out ends comes back with the card, and only that one.
#include "bluez/program_return.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bluez/driver_loop.h"
#include "platform/eventually.h"
#include "platform/named_mutex.h"
#include "platform/temp_root.h"

namespace vornik::bluez {
namespace {

namespace fs = std::filesystem;

class ProgramReturnTest : public ::testing::Test {
 protected:
  // Turns the driver's loop until the program has started (it leaves its mark); false when it
  // does not within the tests' patience.
  bool Started() {
    return RunSourcesUntil({&program_return_}, nullptr, [&] { return fs::exists(mark_); });
  }
  // Turns the loop once.
  void Turn() {
    std::vector<pollfd> entries;
    program_return_.AddEntries(entries);
  }

  TempRoot root_;
  fs::path mark_ = root_.path() / "started";
  ProgramReturn program_return_{root_.path(), {"/usr/bin/touch", mark_.string()}};
};

TEST_F(ProgramReturnTest, TheProgramThatHadCom99OpenIsStartedAgainWithTheCard) {
  program_return_.CardRemoved(/*program_ran=*/true);
  Turn();
  EXPECT_FALSE(program_return_.start_pending());
  program_return_.CardInserted();
  ASSERT_TRUE(Started());
  EXPECT_FALSE(program_return_.start_pending());

  // Once: the next card that comes starts nothing unless a program went with the last one.
  program_return_.CardRemoved(/*program_ran=*/false);
  program_return_.CardInserted();
  EXPECT_FALSE(program_return_.start_pending());
}

TEST_F(ProgramReturnTest, AProgramNotRunningWhenTheCardWentIsNotStarted) {
  // The user ended it with "Beenden" before the card went.
  program_return_.CardRemoved(/*program_ran=*/false);
  program_return_.CardInserted();
  EXPECT_FALSE(program_return_.start_pending());
}

TEST_F(ProgramReturnTest, TheStartWaitsUntilTheEndedProgramHasLetGo) {
  program_return_.CardRemoved(/*program_ran=*/true);
  program_return_.CardInserted();
  // The ended program still holds its single-instance mutex: a second start would only show it.
  std::uint32_t error = 0;
  auto held = NamedMutex::TryAcquire(root_.path(), "Teglar Vornik", &error);
  ASSERT_NE(held, nullptr);
  Turn();
  Turn();
  EXPECT_TRUE(program_return_.start_pending());
  EXPECT_EQ(program_return_.WaitLimitMs(), std::optional<int>(100));
  held.reset();
  ASSERT_TRUE(Started());
}

TEST_F(ProgramReturnTest, ACardPulledAgainBeforeTheStartKeepsTheProgramToBringBack) {
  program_return_.CardRemoved(/*program_ran=*/true);
  std::uint32_t error = 0;
  auto held = NamedMutex::TryAcquire(root_.path(), "Teglar Vornik", &error);
  ASSERT_NE(held, nullptr);
  program_return_.CardInserted();
  Turn();
  // Out again before the old program let go: nobody had COM99 open, and still the program comes
  // back with the next card.
  program_return_.CardRemoved(/*program_ran=*/false);
  EXPECT_FALSE(program_return_.start_pending());
  held.reset();
  program_return_.CardInserted();
  ASSERT_TRUE(Started());
}

}  // namespace
}  // namespace vornik::bluez
