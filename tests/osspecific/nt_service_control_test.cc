/*
 * Tests NtServiceControl against a service store kept in files under the test root, with time
 * taken from the fake event loop so that waits cost no real time. StoreServiceControlManager
 * changes states at once, while FakeServiceControlManager can make a stop or a start take a set
 * time. UiThreadServiceContext ties waits to the loop and the fake UI. Tests check the loop's
 * clock, which shows how long a wait lasted, and the message boxes that were raised. The last test
 * covers the lookup that turns an error code into text.
 */
#include "osspecific/nt_service_control.h"

#include <gtest/gtest.h>

#include <fstream>

#include "os_layer_fixture.h"
#include "osspecific/fake_service_control_manager.h"
#include "platform/system_error_text.h"
#include "platform/codepage.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

class NtServiceControlTest : public OsLayerTest {
 protected:
  // Reads a state straight from the store and fails the test if the query does not succeed.
  ServiceState StateOf(std::string_view name) {
    ServiceState state{};
    EXPECT_EQ(store_.Query(name, &state), kErrorSuccess);
    return state;
  }
  // The spooler installed with a state file that holds no state.
  void DamageSpooler() {
    store_.Install("Spooler");
    // Overwrites the state file with text that holds no state, so that queries of the service
    // fail.
    std::ofstream(RunPath(root_.path(), "services") / "spooler") << "broken";
  }

  // Declared after the base's store_, loop_ and ui_, which these refer to, so those are built
  // first.
  StoreServiceControlManager manager_{store_};
  NtServiceControl control_{manager_};
  UiThreadServiceContext context_{loop_, ui_};
};

TEST_F(NtServiceControlTest, StartingARunningOrStoppedServiceSucceeds) {
  store_.Install("Kolvo", ServiceState::kRunning);
  // Starting an already running service counts as success, and an uninstalled name fails.
  EXPECT_TRUE(control_.StartService("Kolvo"));
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kRunning);
  store_.Set("Kolvo", ServiceState::kStopped);
  EXPECT_TRUE(control_.StartService("Kolvo"));
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kRunning);
  EXPECT_FALSE(control_.StartService("Missing"));
}

TEST_F(NtServiceControlTest, StopReportsTrueForAStoppedServiceWithoutWaiting) {
  store_.Install("Spooler", ServiceState::kStopped);
  // With waiting asked for, a service that is already stopped returns true at once and the clock
  // stays at 0.
  EXPECT_TRUE(control_.StopService("Spooler", true, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(0));

  store_.Set("Spooler", ServiceState::kRunning);
  EXPECT_TRUE(control_.StopService("Spooler", true, context_));
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kStopped);

  store_.Set("Spooler", ServiceState::kStartPending);
  // A start-pending service cannot be stopped, and a missing one fails whether or not waiting is
  // asked for.
  EXPECT_FALSE(control_.StopService("Spooler", true, context_));
  EXPECT_FALSE(control_.StopService("Missing", false, context_));
}

TEST_F(NtServiceControlTest, WaitQueriesFortyTimesFiftyMsApartWhileTheUiRuns) {
  store_.Install("Spooler", ServiceState::kStopPending);
  int handled = 0;
  loop_.StartTimer(Milliseconds(100), true, [&] { ++handled; });
  // The wait queries 40 times, at 0, 50, …, 1950 ms, and sleeps only between queries, so the clock
  // ends at 39 × 50 = 1950 ms.
  EXPECT_FALSE(control_.WaitForServiceState("Spooler", ServiceState::kStopped, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(39 * 50));
  EXPECT_EQ(handled, 19);  // due at 100 … 1900 ms, each handled inside the wait
}

TEST_F(NtServiceControlTest, WaitEndsAsSoonAsTheStateIsReached) {
  store_.Install("Spooler", ServiceState::kStopPending);
  // The state changes at 500 ms; the query at 550 ms is the first to see it, so the wait ends
  // there.
  loop_.StartTimer(Milliseconds(500), false, [&] { store_.Set("Spooler", ServiceState::kStopped); });
  EXPECT_TRUE(control_.WaitForServiceState("Spooler", ServiceState::kStopped, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(550));
}

TEST_F(NtServiceControlTest, WaitEndsAtOnceWhenAQueryFails) {
  DamageSpooler();
  // A failed query ends the wait with false before any sleep.
  EXPECT_FALSE(control_.WaitForServiceState("Spooler", ServiceState::kStopped, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(0));
}

// A start by name right after a stop that did not wait: the stop still runs, the start waits it
// out in 10 ms steps without handling messages, and the service then passes through
// start-pending; a stop that outlasts the 3 s of waiting brings the box, and the start fails.
TEST_F(NtServiceControlTest, StartByNameWaitsOutAStopInProgress) {
  const struct {
    Milliseconds stop_time;
    bool started;
    Milliseconds waited;
    std::size_t boxes;
  } cases[] = {
      {Milliseconds(1000), true, Milliseconds(1000), 0},
      {Milliseconds(3500), false, Milliseconds(3000), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop_time.count());
    // Each case builds its own manager that reads the loop's clock, so stop and start times count
    // in loop time.
    FakeServiceControlManager manager(store_, [this] { return loop_.Now(); });
    const NtServiceControl control(manager);
    store_.Install("Spooler", ServiceState::kRunning);
    manager.SetStopTime("Spooler", c.stop_time);
    manager.SetStartTime("Spooler", Milliseconds(200));
    int handled = 0;
    const TimerId timer = loop_.StartTimer(Milliseconds(10), true, [&] { ++handled; });
    ui_.boxes.clear();
    // Without waiting, StopService returns while the stop still runs for stop_time.
    ASSERT_TRUE(control.StopService("Spooler", false, context_));
    const Milliseconds start = loop_.Now();
    EXPECT_EQ(control.StartServiceByName("Spooler", context_), c.started);
    // At 1000 ms the stop ends within the 3000 ms limit, so the start goes ahead. At 3500 ms the
    // wait gives up at 3000 ms, two boxes appear and the start fails.
    EXPECT_EQ(loop_.Now() - start, c.waited);
    // The 10 ms timer never fires because this wait does not run the loop.
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(ui_.boxes.size(), c.boxes);
    loop_.StopTimer(timer);
    if (!c.started) continue;
    // Right after the start the service is start-pending, so it counts as running only once its
    // 200 ms have passed.
    EXPECT_EQ(StateOf("Spooler"), ServiceState::kStartPending);
    EXPECT_FALSE(control.IsServiceRunning("Spooler"));
    loop_.Sleep(Milliseconds(200));
    EXPECT_TRUE(control.IsServiceRunning("Spooler"));
  }
}

TEST_F(NtServiceControlTest, StartByNameWaitsOutAStuckStopAndStillTriesToStart) {
  store_.Install("Spooler", ServiceState::kStopPending);
  EXPECT_FALSE(control_.StartServiceByName("Spooler", context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(3000));  // 301 queries, 10 ms apart
  // The first box reports the failed stop without an icon; the second carries the error text with
  // the information icon.
  const std::vector<MessageBoxSpec> expected = {
      {"Could not stop Service", "Vornik", MsgButtons::kOk, MsgIcon::kNone, 1},
      {Ansi("Der Dienst kann zum gegenwärtigen Zeitpunkt keine Steuerelemente annehmen."), "Vornik",
       MsgButtons::kOk, MsgIcon::kInformation, 1},
  };
  EXPECT_EQ(ui_.boxes, expected);
}

TEST_F(NtServiceControlTest, StartByNameWaitsWithoutRunningTheUi) {
  store_.Install("Spooler", ServiceState::kStopPending);
  int handled = 0;
  loop_.StartTimer(Milliseconds(10), true, [&] { ++handled; });
  control_.StartServiceByName("Spooler", context_);
  EXPECT_EQ(handled, 0);
}

TEST_F(NtServiceControlTest, StartByNameStartsOrAcceptsARunningServiceWithoutBoxes) {
  store_.Install("Spooler", ServiceState::kStopped);
  EXPECT_TRUE(control_.StartServiceByName("Spooler", context_));
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kRunning);
  // Starting the service again while it runs also succeeds, still with no box and no time passed.
  EXPECT_TRUE(control_.StartServiceByName("Spooler", context_));
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(loop_.Now(), Milliseconds(0));
}

TEST_F(NtServiceControlTest, StartByNameSaysWhyItFailed) {
  // Kolvo is not installed, and the damaged Spooler cannot be queried; together the two calls
  // leave one box naming the failed open and one with an error text.
  EXPECT_FALSE(control_.StartServiceByName("Kolvo", context_));
  DamageSpooler();
  EXPECT_FALSE(control_.StartServiceByName("Spooler", context_));
  const std::vector<MessageBoxSpec> expected = {
      {"Opening Service failed", "Vornik", MsgButtons::kOk, MsgIcon::kInformation, 1},
      {Ansi("Die Daten sind unzulässig."), "Vornik", MsgButtons::kOk, MsgIcon::kInformation, 1},
  };
  EXPECT_EQ(ui_.boxes, expected);
}

TEST_F(NtServiceControlTest, ARunningStateIsTheOnlyRunning) {
  // Missing, start-pending and unreadable services all count as not running.
  EXPECT_FALSE(control_.IsServiceRunning("Vornik"));
  store_.Install("Vornik", ServiceState::kStartPending);
  EXPECT_FALSE(control_.IsServiceRunning("Vornik"));
  store_.Set("Vornik", ServiceState::kRunning);
  EXPECT_TRUE(control_.IsServiceRunning("Vornik"));
  DamageSpooler();
  EXPECT_FALSE(control_.IsServiceRunning("Spooler"));
}

TEST(SystemErrorTextTest, KnownCodesHaveTheSystemsTextOthersTheirNumber) {
  // Known codes map to fixed texts; an unknown code such as 4711 gives the generic form with its
  // number.
  EXPECT_EQ(SystemErrorText(kErrorAccessDenied), "Zugriff verweigert");
  EXPECT_EQ(SystemErrorText(kErrorServiceDoesNotExist),
            "Der angegebene Dienst ist kein installierter Dienst.");
  EXPECT_EQ(SystemErrorText(4711), "Systemfehler 4711.");
}

}  // namespace
}  // namespace vornik
