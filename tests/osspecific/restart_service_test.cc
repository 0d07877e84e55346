#include "osspecific/restart_service.h"

#include <gtest/gtest.h>

#include <mutex>

#include "os_layer_fixture.h"
#include "platform/root_dir.h"
#include "state_write_watch.h"

namespace vornik {
namespace {

class RestartServiceTest : public OsLayerTest {
 protected:
  ServiceState Spooler() {
    ServiceState state{};
    EXPECT_EQ(store_.Query("Spooler", &state), kErrorSuccess);
    return state;
  }
  // The worker's waits, recorded instead of slept.
  std::function<void(Milliseconds)> RecordingSleep() {
    return [this](Milliseconds duration) {
      std::lock_guard lock(mutex_);
      slept_ += duration;
    };
  }

  NtServiceControl control_{store_};
  std::mutex mutex_;
  Milliseconds slept_{0};
};

TEST_F(RestartServiceTest, StopsAndStartsTheSpooler) {
  // From a running spooler, so that a restart that only starts would write nothing.
  store_.Install("Spooler", ServiceState::kRunning);
  StateWriteWatch watch(RunPath(root_.path(), "services") / "spooler");
  ASSERT_TRUE(watch.ok());
  {
    TRestartService restart(control_, loop_, ui_, RecordingSleep());
  }  // waits for the restart to end
  EXPECT_EQ(watch.TakeWrites(), 2);  // stopped, then running
  EXPECT_EQ(Spooler(), ServiceState::kRunning);
  EXPECT_EQ(slept_, Milliseconds(0));
  EXPECT_EQ(loop_.RunUntilIdle(), 0);
}

TEST_F(RestartServiceTest, BoxesOfTheWorkerAreShownOnTheUserInterfaceThread) {
  store_.Install("Spooler", ServiceState::kStopPending);
  {
    TRestartService restart(control_, loop_, ui_, RecordingSleep());
  }
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(loop_.PendingTasks(), 2u);
  EXPECT_EQ(slept_, Milliseconds(3000));
  EXPECT_EQ(loop_.Now(), Milliseconds(0));  // the worker never touched the loop's clock

  loop_.RunUntilIdle();
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Could not stop Service");
  EXPECT_EQ(ui_.boxes[1].caption, "Vornik");
}

}  // namespace
}  // namespace vornik
