#include "osspecific/nt_service_control.h"

#include <gtest/gtest.h>

#include <fstream>

#include "os_layer_fixture.h"
#include "platform/system_error_text.h"
#include "platform/codepage.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

class NtServiceControlTest : public OsLayerTest {
 protected:
  ServiceState StateOf(std::string_view name) {
    ServiceState state{};
    EXPECT_EQ(store_.Query(name, &state), kErrorSuccess);
    return state;
  }
  // The spooler installed with a state file that holds no state.
  void DamageSpooler() {
    store_.Install("Spooler");
    std::ofstream(RunPath(root_.path(), "services") / "spooler") << "broken";
  }

  NtServiceControl control_{store_};
  UiThreadServiceContext context_{loop_, ui_};
};

TEST_F(NtServiceControlTest, StartingARunningOrStoppedServiceSucceeds) {
  store_.Install("Kolvo", ServiceState::kRunning);
  EXPECT_TRUE(control_.StartService("Kolvo"));
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kRunning);
  store_.Set("Kolvo", ServiceState::kStopped);
  EXPECT_TRUE(control_.StartService("Kolvo"));
  EXPECT_EQ(StateOf("Kolvo"), ServiceState::kRunning);
  EXPECT_FALSE(control_.StartService("Missing"));
}

TEST_F(NtServiceControlTest, StopReportsTrueForAStoppedServiceWithoutWaiting) {
  store_.Install("Spooler", ServiceState::kStopped);
  EXPECT_TRUE(control_.StopService("Spooler", true, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(0));

  store_.Set("Spooler", ServiceState::kRunning);
  EXPECT_TRUE(control_.StopService("Spooler", true, context_));
  EXPECT_EQ(StateOf("Spooler"), ServiceState::kStopped);

  store_.Set("Spooler", ServiceState::kStartPending);
  EXPECT_FALSE(control_.StopService("Spooler", true, context_));
  EXPECT_FALSE(control_.StopService("Missing", false, context_));
}

TEST_F(NtServiceControlTest, WaitQueriesFortyTimesFiftyMsApartWhileTheUiRuns) {
  store_.Install("Spooler", ServiceState::kStopPending);
  int handled = 0;
  loop_.StartTimer(Milliseconds(100), true, [&] { ++handled; });
  EXPECT_FALSE(control_.WaitForServiceState("Spooler", ServiceState::kStopped, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(39 * 50));
  EXPECT_EQ(handled, 19);  // due at 100 … 1900 ms, each handled inside the wait
}

TEST_F(NtServiceControlTest, WaitEndsAsSoonAsTheStateIsReached) {
  store_.Install("Spooler", ServiceState::kStopPending);
  loop_.StartTimer(Milliseconds(500), false, [&] { store_.Set("Spooler", ServiceState::kStopped); });
  EXPECT_TRUE(control_.WaitForServiceState("Spooler", ServiceState::kStopped, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(550));
}

TEST_F(NtServiceControlTest, WaitEndsAtOnceWhenAQueryFails) {
  DamageSpooler();
  EXPECT_FALSE(control_.WaitForServiceState("Spooler", ServiceState::kStopped, context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(0));
}

TEST_F(NtServiceControlTest, StartByNameWaitsOutAStuckStopAndStillTriesToStart) {
  store_.Install("Spooler", ServiceState::kStopPending);
  EXPECT_FALSE(control_.StartServiceByName("Spooler", context_));
  EXPECT_EQ(loop_.Now(), Milliseconds(3000));  // 301 queries, 10 ms apart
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
  EXPECT_TRUE(control_.StartServiceByName("Spooler", context_));
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(loop_.Now(), Milliseconds(0));
}

TEST_F(NtServiceControlTest, StartByNameSaysWhyItFailed) {
  EXPECT_FALSE(control_.StartServiceByName("Spooler", context_));
  DamageSpooler();
  EXPECT_FALSE(control_.StartServiceByName("Spooler", context_));
  const std::vector<MessageBoxSpec> expected = {
      {"Opening Service failed", "Vornik", MsgButtons::kOk, MsgIcon::kInformation, 1},
      {Ansi("Die Daten sind unzulässig."), "Vornik", MsgButtons::kOk, MsgIcon::kInformation, 1},
  };
  EXPECT_EQ(ui_.boxes, expected);
}

TEST_F(NtServiceControlTest, ARunningStateIsTheOnlyRunning) {
  EXPECT_FALSE(control_.IsServiceRunning("Vornik"));
  store_.Install("Vornik", ServiceState::kStartPending);
  EXPECT_FALSE(control_.IsServiceRunning("Vornik"));
  store_.Set("Vornik", ServiceState::kRunning);
  EXPECT_TRUE(control_.IsServiceRunning("Vornik"));
  DamageSpooler();
  EXPECT_FALSE(control_.IsServiceRunning("Spooler"));
}

TEST(SystemErrorTextTest, KnownCodesHaveTheSystemsTextOthersTheirNumber) {
  EXPECT_EQ(SystemErrorText(kErrorAccessDenied), "Zugriff verweigert");
  EXPECT_EQ(SystemErrorText(kErrorServiceDoesNotExist),
            "Der angegebene Dienst ist kein installierter Dienst.");
  EXPECT_EQ(SystemErrorText(4711), "Systemfehler 4711.");
}

}  // namespace
}  // namespace vornik
