/*
 * Follows the main window from construction to the end of the process. This covers tray icon
 * creation and its retries, the start-up's driver requests and messages, failures that end the
 * process, a second instance, the exit question, closing, system broadcasts, and the library's
 * channel and tray calls. Most tests build a FakeAdapter before the window so the port and driver
 * device exist. The fixture's fake event loop advances time only when the test moves it.
 * DeviceChangeTest and PowerBroadcastTest build a ShellFixture per case because the system profile
 * differs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osspecific/driver_interface.h"
#include "platform/codepage.h"
#include "platform/fake_event_loop.h"
#include "platform/root_dir.h"
#include "shell/form1.h"
#include "shell_fixture.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using testing::FakeAdapter;
using testing::HciOpcodeOf;
using testing::OpcodeOf;
using testing::ShellFixture;

class LifecycleTest : public ::testing::Test, public ShellFixture {};

TEST_F(LifecycleTest, StartUpOpensTheChannelAndSendsTheStartUpRequestsInOrder) {
  FakeAdapter adapter(root.path());
  ASSERT_TRUE(adapter.ok());
  // The reply has a NUL inside it; the shown version ends there, so the trailing x is dropped.
  adapter.Reply(READ_FIRMWARE_VESION, {kErrorSuccess, {'F', 'W', ' ', '2', '.', '1', 0, 'x'}});
  auto form = MakeForm();
  ASSERT_TRUE(form->Constructed());
  EXPECT_TRUE(log.empty()) << "nothing starts before the tray icon exists";

  RunStartUp();

  // START_SETUP comes before READ_FIRMWARE_VESION, and nothing else reaches the driver.
  EXPECT_THAT(adapter.RequestCodes(), ElementsAre(START_SETUP, READ_FIRMWARE_VESION));
  EXPECT_EQ(form->EFirmwareVersion.Text(), "FW 2.1");
  ASSERT_TRUE(adapter.WaitForMessages(7));
  const auto messages = adapter.Messages();
  std::vector<std::uint16_t> opcodes;
  for (const auto& message : messages) opcodes.push_back(OpcodeOf(message));
  EXPECT_THAT(opcodes, ElementsAre(C99OC_HCI_COMMAND, C99OC_HCI_COMMAND, C99OC_HCI_COMMAND,
                                   C99OC_HCI_COMMAND, C99OC_QUERY_UUID, C99OC_STARTUP,
                                   C99OC_SEARCH_FINISHED));
  // The four HCI commands go out in this order, the same opcodes the info page tests answer.
  EXPECT_THAT((std::vector<std::uint16_t>{HciOpcodeOf(messages[0]), HciOpcodeOf(messages[1]),
                                          HciOpcodeOf(messages[2]), HciOpcodeOf(messages[3])}),
              ElementsAre(0x1009, 0x0C14, 0xFC0F, 0x1003));
  // The bare SetSystemPorts entry with only its space shows an empty port list, since no ports are
  // stored.
  EXPECT_THAT(log, ElementsAre("InitSearchState", "LoadSettings", "LoadSorting", "ReadSecurity",
                               "StartUpdates", "LoadPortRecords", "SetSystemPorts ",
                               "RefreshPairedDevices"));
  EXPECT_TRUE(form->ReaderRunning());
  EXPECT_EQ(form->PageControl1.ActivePageIndex(), 0);
  EXPECT_EQ(form->ILCoDIcons.OverlayImage(1), 16);
  EXPECT_FALSE(form->Visible()) << "the main window starts hidden";
}

TEST_F(LifecycleTest, TheSystemPortsAreReadIntoAtMost4095BytesWithTheirNul) {
  RegKey serial;
  ASSERT_EQ(serial.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM"),
            kErrorSuccess);
  // 600 names, COM1000 to COM1599, each 7 characters plus a comma, come to far more than 4095
  // bytes.
  for (int n = 0; n < 600; ++n) {
    ASSERT_EQ(serial.WriteString("Serial" + std::to_string(n), "COM" + std::to_string(1000 + n)),
              kErrorSuccess);
  }
  auto form = MakeForm();
  RunStartUp();
  const auto it = std::ranges::find_if(
      log, [](const std::string& entry) { return entry.starts_with("SetSystemPorts "); });
  ASSERT_NE(it, log.end());
  const std::string ports = it->substr(std::string_view("SetSystemPorts ").size());
  // Cut to 4094 characters, which with the NUL fill the 4095-byte limit.
  EXPECT_EQ(ports.size(), 4094u);
  EXPECT_TRUE(ports.starts_with("COM1000,COM1001,"));
}

TEST_F(LifecycleTest, MessagesFromTheDriverReachTheHandlers) {
  FakeAdapter adapter(root.path());
  auto form = MakeForm();
  RunStartUp();
  // Payload 1 logs StackBusy. The reader thread passes it to the loop, so the loop is run until it
  // appears.
  ASSERT_TRUE(adapter.Send(C99OC_STACK_STATE, {1}));
  EXPECT_TRUE(loop.RunUntil([&] { return Logged("StackBusy"); }));
}

TEST_F(LifecycleTest, WithoutThePortTheStartUpRetriesTwentyTimesThenRunsWithoutChannel) {
  auto form = MakeForm();
  const Milliseconds start = loop.Now();
  RunStartUp();
  // Without a FakeAdapter there is no port. The start-up spends 500 + 20 × 500 = 10500 ms of loop
  // time retrying, then goes on without a channel.
  EXPECT_EQ(loop.Now() - start, Milliseconds(500 + 20 * 500));
  EXPECT_FALSE(form->ReaderRunning());
  // No channel is not fatal: there is no exit, and port records and paired devices still load, but
  // updates never start.
  EXPECT_TRUE(desktop.exit_codes.empty());
  EXPECT_TRUE(Logged("LoadPortRecords"));
  EXPECT_TRUE(Logged("RefreshPairedDevices"));
  EXPECT_FALSE(Logged("StartUpdates"));
}

TEST_F(LifecycleTest, TrayIconIsRetriedEvery500MillisecondsAndTheStartUpWaitsForIt) {
  FakeAdapter adapter(root.path());
  // Every tray add fails until the result is set back.
  tray.result = false;
  auto form = MakeForm();
  loop.AdvanceBy(Milliseconds(1500));
  // Tries at 500, 1000 and 1500 ms all fail, so the start-up has not run.
  EXPECT_EQ(tray.Count(TrayOperation::kAdd), 3u);
  EXPECT_TRUE(log.empty());
  tray.result = true;
  // The fourth try, at 2000 ms, succeeds and the start-up begins.
  loop.AdvanceBy(Milliseconds(500));
  EXPECT_EQ(tray.Count(TrayOperation::kAdd), 4u);
  EXPECT_TRUE(Logged("InitSearchState"));
  loop.AdvanceBy(Milliseconds(5000));
  EXPECT_EQ(tray.Count(TrayOperation::kAdd), 4u) << "the timer stops once the icon exists";
  // The first add carries the idle image and the tip.
  const TrayIconData& added = tray.calls.front().second;
  EXPECT_EQ(added.image, (TrayImage{TrayIconSet::kIdle, 0}));
  EXPECT_EQ(added.tip, "Vornik");
}

TEST_F(LifecycleTest, WithoutANotificationAreaTheProgramStartsAfterTwentyTriesAndShowsItself) {
  FakeAdapter adapter(root.path());
  tray.result = false;
  auto form = MakeForm();
  // 19 failed tries by 9500 ms leave the program waiting. The 20th, at 10000 ms, gives up on the
  // icon, starts anyway and shows the window.
  loop.AdvanceBy(Milliseconds(9500));
  EXPECT_TRUE(log.empty());
  loop.AdvanceBy(Milliseconds(500));
  EXPECT_TRUE(Logged("InitSearchState"));
  EXPECT_TRUE(form->Visible());
}

TEST_F(LifecycleTest, FailedSetupShowsItsBoxAndEndsTheProcess) {
  FakeAdapter adapter(root.path());
  // Only START_SETUP fails, and the start-up stops there.
  adapter.Reply(START_SETUP, {kErrorGenFailure, {}});
  auto form = MakeForm();
  RunStartUp();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, Ansi("Fehler bei DeviceIoControl (für START_SETUP) setzen"));
  // Exit code 0 through the desktop, which also stops the loop.
  EXPECT_THAT(desktop.exit_codes, ElementsAre(0));
  EXPECT_FALSE(form->ReaderRunning());
  EXPECT_EQ(adapter.RequestCodes().size(), 1u) << "nothing after START_SETUP";
}

class NoDriverHandleTest : public ::testing::Test, public ShellFixture {
 public:
  // Profile 98, where the adapter's control device is kolvo.vxd.
  NoDriverHandleTest() : ShellFixture("98") {}
};

TEST_F(NoDriverHandleTest, MissingDriverDeviceShowsTheBoxAndEndsTheProcess) {
  // The adapter serves its control device under another name, so the program finds no driver
  // device and sends it nothing.
  FakeAdapter adapter(root.path(), "not-kolvo");
  auto form = MakeForm();
  RunStartUp();
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes[0],
            (MessageBoxSpec{Ansi("Die Schnittstelle zu Ihrer Karte konnte nicht geöffnet werden.\n"
                                 "Möglicherweise greift eine andere Software auf den COM Port "
                                 "Ihrer\nKarte zu."),
                            "Bluetooth Karte nicht gefunden", MsgButtons::kOk, MsgIcon::kError, 1}));
  EXPECT_THAT(desktop.exit_codes, ElementsAre(0));
  EXPECT_TRUE(adapter.RequestCodes().empty());
}

// No adapter at all on profile 98: GET_PORT_LIST fails with a box captioned FEHLER, and the
// start-up carries on.
TEST_F(NoDriverHandleTest, FailedPortListShowsItsBoxAndTheStartUpGoesOn) {
  auto form = MakeForm();
  RunStartUp();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], (MessageBoxSpec{Ansi("Fehler bei DeviceIoControl (für GET_PORT_LIST) setzen"),
                                         "FEHLER", MsgButtons::kOk, MsgIcon::kNone, 1}));
  EXPECT_TRUE(Logged("RefreshPairedDevices"));
}

TEST_F(LifecycleTest, SecondStartSignalsTheFirstAndEndsWithCodeZero) {
  FakeAdapter adapter(root.path());
  auto first = MakeForm();
  RunStartUp();
  ASSERT_TRUE(first->ReaderRunning());
  ASSERT_FALSE(first->Visible());

  // The second program has a loop and a desktop of its own.
  FakeEventLoop second_loop;
  testing::FakeDesktop second_desktop(second_loop);
  // Construction finds the first program running, signals it and exits with code 0 without
  // finishing construction.
  auto second = std::make_unique<TForm1>(ServicesWith(second_loop, second_desktop));
  EXPECT_FALSE(second->Constructed());
  EXPECT_THAT(second_desktop.exit_codes, ElementsAre(0));
  // The first window shows itself only once its own loop handles the signal.
  EXPECT_TRUE(loop.RunUntil([&] { return first->Visible(); }));
  EXPECT_TRUE(ui.boxes.empty()) << "a second start says nothing";
}

TEST_F(LifecycleTest, ReleasingTheWindowReleasesTheMutexAndRemovesTheIcon) {
  FakeAdapter adapter(root.path());
  auto form = MakeForm();
  RunStartUp();
  log.clear();
  // Destroying the window deletes the tray icon, then stops updates and frees the search state in
  // that order.
  form.reset();
  EXPECT_EQ(tray.calls.back().first, TrayOperation::kDelete);
  EXPECT_THAT(log, ElementsAre("StopUpdates", "FreeSearchState"));
  // The single-instance mutex is free again, so a new window constructs without exiting.
  auto next = MakeForm();
  EXPECT_TRUE(next->Constructed());
  EXPECT_TRUE(desktop.exit_codes.empty());
}

TEST_F(LifecycleTest, ExitQuestionAnsweredNoChangesNothing) {
  auto form = MakeForm();
  ui.Answer(MsgResult::kNo);
  // Menu item 1 asks the exit question. No keeps shut-down disallowed and the loop running.
  form->PMIconTray.ClickItem(1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0],
            (MessageBoxSpec{Ansi("Wenn Sie den Vornik beenden, können Sie\nkeine Geräte mehr "
                                 "suchen!\n\nSind Sie sicher, daß Sie den Vornik\nbeenden wollen?"),
                            "Vornik beenden", MsgButtons::kYesNo, MsgIcon::kQuestion, 2}));
  EXPECT_FALSE(form->AllowShutDown());
  EXPECT_FALSE(loop.IsQuitting());
}

TEST_F(LifecycleTest, ExitQuestionAnsweredYesStoresTheLayoutAndEnds) {
  auto form = MakeForm();
  ui.Answer(MsgResult::kYes);
  // Yes allows shut-down, stores the layout (Version is written) and quits the loop.
  form->ExitCommand();
  EXPECT_TRUE(form->AllowShutDown());
  EXPECT_EQ(Stored("", "Version"), "1.16.13 Build 0");
  EXPECT_TRUE(loop.IsQuitting());
}

TEST_F(LifecycleTest, RunningProgramServiceEndsTheProgramInsteadOfTheWindow) {
  // With a running service of that name, TerminateMonitor stops the service instead of quitting.
  ASSERT_EQ(service_states.Install("Vornik", ServiceState::kRunning), kErrorSuccess);
  auto form = MakeForm();
  form->TerminateMonitor();
  EXPECT_FALSE(loop.IsQuitting()) << "the library's StopVornik ends the program";
  ServiceState state{};
  ASSERT_EQ(service_states.Query("Vornik", &state), kErrorSuccess);
  EXPECT_NE(state, ServiceState::kRunning);
  // StopVornik is what finally allows shut-down and quits.
  form->StopVornik();
  EXPECT_TRUE(form->AllowShutDown());
  EXPECT_TRUE(loop.IsQuitting());
}

TEST_F(LifecycleTest, ClosingTheWindowOnlyHidesIt) {
  auto form = MakeForm();
  form->Show();
  // Close without shut-down allowed only hides: there is no quit and no stored layout.
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(loop.IsQuitting());
  EXPECT_EQ(Stored("", "Version"), "<missing>");
}

TEST_F(LifecycleTest, ClosingWithShutDownAllowedStoresClosesAndEnds) {
  FakeAdapter adapter(root.path());
  auto form = MakeForm();
  RunStartUp();
  // StopVornik comes first, so the following Close ends the program, stopping the reader and the
  // updates.
  form->StopVornik();
  log.clear();
  form->Close();
  EXPECT_FALSE(form->ReaderRunning());
  EXPECT_TRUE(Logged("StopUpdates"));
  EXPECT_TRUE(loop.IsQuitting());
}

TEST_F(LifecycleTest, OkButtonHidesTheSdpWindowAndTheMainWindow) {
  auto form = MakeForm();
  form->Show();
  form->BOK.Click();
  EXPECT_TRUE(Logged("HideSdpWindow"));
  EXPECT_FALSE(form->Visible());
}

TEST_F(LifecycleTest, TrayClicksShowTheWindowOrOpenTheMenu) {
  auto form = MakeForm();
  std::vector<std::pair<int, int>> popups;
  auto subscription = form->PMIconTray.ObservePopupRequests([&](int x, int y) { popups.emplace_back(x, y); });

  // Right-button release opens the menu at the cursor, which the fake desktop places at 640, 470.
  form->FormNotifyTray(WM_RBUTTONUP);
  EXPECT_THAT(popups, ElementsAre(std::pair(640, 470)));
  EXPECT_FALSE(form->Visible());
  form->FormNotifyTray(0x0200);  // mouse move
  EXPECT_FALSE(form->Visible());
  form->FormNotifyTray(WM_LBUTTONUP);
  EXPECT_TRUE(form->Visible());
  form->Hide();
  // With no cursor position, the right button shows the window and adds no popup.
  desktop.cursor.reset();
  form->FormNotifyTray(WM_RBUTTONUP);
  EXPECT_TRUE(form->Visible()) << "without the cursor's position the window shows instead";
  EXPECT_EQ(popups.size(), 1u);
}

// One broadcast case: the profile, the event, the device type and port in its header, and whether
// the program must end.
struct DeviceChangeCase {
  const char* profile;
  std::uint32_t event;
  std::uint32_t device_type;
  const char* port;
  bool ends;
};

class DeviceChangeTest : public ::testing::TestWithParam<DeviceChangeCase> {};

TEST_P(DeviceChangeTest, OnlyTheRemovalOfCom99EndsTheProgramOutsideWindows2000) {
  const DeviceChangeCase& c = GetParam();
  // Each case gets its own fixture, since the case chooses the profile.
  ShellFixture fixture(c.profile);
  auto form = fixture.MakeForm();
  const DeviceBroadcast header{c.device_type, c.port};
  form->WmDeviceChange(c.event, &header);
  // The end runs through the loop, so the loop is turned until idle before checking.
  fixture.loop.RunUntilIdle();
  EXPECT_EQ(fixture.loop.IsQuitting(), c.ends);
  EXPECT_EQ(form->AllowShutDown(), c.ends);
  EXPECT_EQ(fixture.Stored("", "Version") != "<missing>", c.ends) << "the close stores the layout";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceChangeTest,
    ::testing::Values(DeviceChangeCase{"98", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, "COM99", true},
                      DeviceChangeCase{"nt4", DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_PORT, "COM99", true},
                      DeviceChangeCase{"98", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, "COM9", false},
                      DeviceChangeCase{"98", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, "COM990", false},
                      DeviceChangeCase{"98", DBT_DEVICEREMOVECOMPLETE, 2, "COM99", false},
                      DeviceChangeCase{"98", 0x8000, DBT_DEVTYP_PORT, "COM99", false},
                      DeviceChangeCase{"2000", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, "COM99", false}));

struct PowerCase {
  const char* profile;
  std::uint32_t event;
  bool ends;
};

class PowerBroadcastTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerBroadcastTest, SuspendEndsTheProgramOutsideWindows2000) {
  const PowerCase& c = GetParam();
  ShellFixture fixture(c.profile);
  // The control device name depends on the profile: kolvo.vxd on 98, COM99 otherwise.
  FakeAdapter adapter(fixture.root.path(), std::string(c.profile) == "98" ? "kolvo.vxd" : "COM99");
  auto form = fixture.MakeForm();
  fixture.RunStartUp();
  ASSERT_TRUE(form->ReaderRunning());
  // Suspend or query-suspend on 98 and nt4 ends the program and stops the reader. Resume, or
  // profile 2000, changes nothing.
  form->WmPowerBroadcast(c.event);
  EXPECT_EQ(fixture.loop.IsQuitting(), c.ends);
  EXPECT_EQ(form->ReaderRunning(), !c.ends);
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerBroadcastTest,
                         ::testing::Values(PowerCase{"98", PBT_APMSUSPEND, true},
                                           PowerCase{"nt4", PBT_APMQUERYSUSPEND, true},
                                           PowerCase{"98", PBT_APMRESUMESUSPEND, false},
                                           PowerCase{"2000", PBT_APMSUSPEND, false}));

TEST_F(LifecycleTest, SessionEndOnWindows2000StoresAndEnds) {
  auto form = MakeForm();
  // A session end without flags stores the layout and quits.
  EXPECT_TRUE(form->WmEndSession(true, 0));
  EXPECT_TRUE(loop.IsQuitting());
  EXPECT_EQ(Stored("", "Version"), "1.16.13 Build 0");
}

TEST_F(LifecycleTest, LogOffOnWindows2000HidesTheProgram) {
  auto form = MakeForm();
  RunStartUp();
  form->Show();
  // Log-off hides the window and removes the icon, but keeps the program running.
  EXPECT_TRUE(form->WmEndSession(true, ENDSESSION_LOGOFF));
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(tray.calls.back().first, TrayOperation::kDelete);
  EXPECT_FALSE(loop.IsQuitting());
}

TEST_F(LifecycleTest, LibraryClosesAndReopensTheChannel) {
  FakeAdapter adapter(root.path());
  auto form = MakeForm();
  RunStartUp();
  ASSERT_TRUE(form->ReaderRunning());
  form->LibraryCloseChannel();
  EXPECT_FALSE(form->ReaderRunning());
  log.clear();
  // Reopening sends START_SETUP and READ_FIRMWARE_VESION again and resets the search state rather
  // than initialising it.
  form->LibraryOpenChannel();
  EXPECT_TRUE(form->ReaderRunning());
  EXPECT_THAT(log, ElementsAre("ReadSecurity", "StartUpdates", "ResetSearchState"));
  EXPECT_THAT(adapter.RequestCodes(),
              ElementsAre(START_SETUP, READ_FIRMWARE_VESION, START_SETUP, READ_FIRMWARE_VESION));
}

TEST_F(LifecycleTest, LibraryShowsAndHidesTheTrayIcon) {
  auto form = MakeForm();
  form->Show();
  // HideMon deletes the icon and hides the window. LibraryShowTrayIcon then adds the icon back
  // with the idle image.
  form->HideMon();
  EXPECT_EQ(tray.calls.back().first, TrayOperation::kDelete);
  EXPECT_FALSE(form->Visible());
  form->LibraryShowTrayIcon();
  EXPECT_EQ(tray.calls.back().first, TrayOperation::kAdd);
  EXPECT_EQ(tray.calls.back().second.image, (TrayImage{TrayIconSet::kIdle, 0}));
}

}  // namespace
}  // namespace vornik
