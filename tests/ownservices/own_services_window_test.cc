/*
 * Runs the whole main window, with the driver interface served by a fake adapter, to test
 * installing, starting and removing own services end to end. Tests answer the own-service dialog
 * through ui.on_modal and click the form's buttons. They then check the grid, the message boxes,
 * the record read back through the OS layer and the runs of the probe program. The probe records
 * its runs under the directory in VORNIK_PROBE_DIR, which the fixture sets for its lifetime. Tests
 * expecting probe runs call ConfigureAutostart before starting the window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program_parts.h"
#include "autostart/probe_runs.h"
#include "connections/vcom_status_bytes.h"
#include "osspecific/driver_interface.h"
#include "osspecific/os_layer.h"
#include "osspecific/os_layer_fixture.h"
#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "ownservices/ask_own_service.h"
#include "shell/fake_adapter.h"
#include "shell/form1.h"
#include "shell/shell_fixture.h"

namespace vornik {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Autostart section of the type the dialog proposes; ConfigureAutostart enables it and names the
// probe as its application.
constexpr std::string_view kOwnSerialSection =
    "AutoStart\\OwnServices\\00-00-11-01-00-00-10-00-80-80-00-80-5F-9B-34-FB";
// Compared through Ansi, the code page the box text is checked in.
constexpr std::string_view kHint =
    "Um den soeben installierten eigenen Dienst\neinem anderen fremden Gerät zur Verfügung zu\n"
    "stellen, müssen Sie die eben erzeugte virtuelle\nCOM von einer Applikation aus öffnen.";

// The main window with every part of the program, the driver's side, and the probe program as
// the autostart application of own Serial Port services.
class OwnServicesWindowTest : public ::testing::Test, public testing::ShellFixture {
 protected:
  OwnServicesWindowTest() {
    ::setenv("VORNIK_PROBE_DIR", probe_dir_.path().c_str(), 1);
    // The driver's key for the port, read in the umlaut test, lies under this family's keys.
    InstallDriverKeys(registry, Family::kWindows2000);
  }
  // Removed so later tests do not inherit it.
  ~OwnServicesWindowTest() override { ::unsetenv("VORNIK_PROBE_DIR"); }

  std::unique_ptr<TForm1> MakeWindow() {
    ShellServices services = Services();
    // Replaces the part factory from Services() with the program's own, so the window gets every
    // program part.
    services.make_parts = MakeProgramParts;
    return std::make_unique<TForm1>(services);
  }
  std::unique_ptr<TForm1> StartWindow() {
    auto form = MakeWindow();
    // Start-up work, such as starting stored services' applications, runs here; MakeWindow alone
    // leaves it for the test to trigger.
    RunStartUp();
    return form;
  }
  void ConfigureAutostart() {
    Store("AutoStart", "Enabled", "1");
    Store(kOwnSerialSection, "Enabled", "1");
    Store(kOwnSerialSection, "AppName", VORNIK_PORT_PROBE);
    // The probe runs show that "#" splits the arguments and ($PORTNAME) becomes the port's device
    // path.
    Store(kOwnSerialSection, "AppArgs", "-port#($PORTNAME)");
  }
  // Plays the user of the dialog: `port` with the proposed type, `description` typed when given.
  void AnswerDialog(std::string port, std::optional<std::string> description = {}) {
    // The handler keeps its own copies of port and description. A port not offered leaves the
    // proposed first port selected, and the handler returns the dialog's modal result to the
    // caller.
    ui.on_modal = [port, description](Form& form) {
      auto& dialog = dynamic_cast<TFAskOwnService&>(form);
      dialog.BeginModal();
      const auto& items = dialog.CBCOM.Items();
      const auto it = std::ranges::find(items, port);
      if (it != items.end()) dialog.CBCOM.SelectByUser(static_cast<int>(it - items.begin()));
      if (description) dialog.EDescription.SetTextByUser(*description);
      dialog.BOK.Click();
      return dialog.ModalResult();
    };
  }
  std::vector<std::string> OwnRows(const TForm1& form) const {
    std::vector<std::string> rows;
    for (int r = 1; r < form.SGOwnServices.RowCount(); ++r) {
      rows.push_back(form.SGOwnServices.Cell(0, r) + "|" + form.SGOwnServices.Cell(1, r));
    }
    return rows;
  }
  // The probe gets this device path under the test root, not the port name.
  std::string Device(std::string_view port) const { return DevicePath(root.path(), port).string(); }

  TempRoot probe_dir_;
  testing::FakeAdapter adapter_{root.path()};
};

TEST_F(OwnServicesWindowTest, InstallStoresTheRecordListsThePortAndStartsItsApplication) {
  ASSERT_TRUE(adapter_.ok());
  ConfigureAutostart();
  auto form = StartWindow();
  AnswerDialog("COM5");
  form->BInstallOwn.Click();

  EXPECT_THAT(testing::ProbeRuns(probe_dir_.path(), 1),
              ElementsAre(ElementsAre(VORNIK_PORT_PROBE, "-port", Device("COM5"))));
  EXPECT_THAT(ui.boxes, IsEmpty()) << "an application was started: no hint";
  EXPECT_THAT(OwnRows(*form), ElementsAre("COM5|Serial Port"));
  EXPECT_TRUE(form->BDeinstall.Enabled());
  // Installing asked the driver to renumerate its ports.
  EXPECT_THAT(adapter_.RequestCodes(), Contains(RENUMERATE_PORTS));

  TvCOMInfo stored;
  ASSERT_TRUE(form->GetOsSpecific()->GetInstallInfo("COM5", &stored));
  EXPECT_TRUE(stored.LocalService);
  EXPECT_EQ(stored.UUID, UuidFrom16(0x1101));
  EXPECT_EQ(stored.BD_ADDR, (BD_ADDR{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(stored.PSM, 3);
  EXPECT_EQ(stored.SCN, 4);
  EXPECT_EQ(stored.DeviceDesc, "Local Bluetooth Card");
  EXPECT_EQ(stored.ProviderName, "Internally made");
  EXPECT_EQ(stored.ServiceDescription, "COM for acting as a server");
  EXPECT_EQ(stored.PORTNAME, "COM5");
}

TEST_F(OwnServicesWindowTest, StoredOwnServicesStartTheirApplicationsAtStart) {
  ASSERT_TRUE(adapter_.ok());
  {
    // This first window has no autostart set, so each install shows a hint. It is destroyed at the
    // end of the block, and the second window must rebuild both rows from storage and start both
    // applications in row order.
    auto form = StartWindow();
    AnswerDialog("COM5");
    form->BInstallOwn.Click();
    AnswerDialog("COM7", "Zweiter");
    form->BInstallOwn.Click();
    EXPECT_EQ(ui.boxes.size(), 2u) << "no application configured: two hints";
  }
  ConfigureAutostart();
  auto form = StartWindow();
  EXPECT_THAT(OwnRows(*form), ElementsAre("COM5|Serial Port", "COM7|Zweiter"));
  EXPECT_THAT(testing::ProbeRuns(probe_dir_.path(), 2),
              ElementsAre(ElementsAre(VORNIK_PORT_PROBE, "-port", Device("COM5")),
                          ElementsAre(VORNIK_PORT_PROBE, "-port", Device("COM7"))));
}

TEST_F(OwnServicesWindowTest, WithoutAnApplicationTheHintTellsToOpenThePortAndUmlautsAreKept) {
  ASSERT_TRUE(adapter_.ok());
  auto form = StartWindow();
  AnswerDialog("COM6", Ansi("Müllers Port"));
  form->BInstallOwn.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "Eigener Dienst");
  EXPECT_EQ(ui.boxes[0].text, Ansi(kHint));
  EXPECT_EQ(ui.boxes[0].icon, MsgIcon::kInformation);
  EXPECT_THAT(OwnRows(*form), ElementsAre(Ansi("COM6|Müllers Port")));

  // The driver reads the name as UTF-8.
  RegKey key;
  std::string raw;
  // Opens the registry with text as UTF-8, so raw holds the driver's bytes rather than code-page
  // text; the driver's key for COM6 is numbered 5.
  Registry utf8_registry(root.path(), RegText::kUtf8);
  ASSERT_EQ(key.Open(utf8_registry, RegRoot::HKEY_LOCAL_MACHINE,
                     "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\5"),
            kErrorSuccess);
  ASSERT_EQ(key.ReadString("ServiceName", &raw), kErrorSuccess);
  EXPECT_EQ(raw, "M\xC3\xBCllers Port");
}

TEST_F(OwnServicesWindowTest, OwnServiceOnTheRemoteServicesPortReplacesItsRowAfterTheQuestion) {
  ASSERT_TRUE(adapter_.ok());
  auto form = MakeWindow();
  TvCOMInfo remote;
  remote.UUID = UuidFrom16(0x1103);
  remote.ServiceName = "Dial-up networking";
  remote.DeviceDesc = "Nokia 6310i";
  remote.BD_ADDR = {0xA1, 0xC4, 0x51, 0xEE, 0x02, 0x00};
  remote.PORTNAME = "COM5";
  // Stored before start-up, so the start-up fills the remote grid with it.
  ASSERT_TRUE(form->GetOsSpecific()->InstallService(remote, true));
  RunStartUp();
  ASSERT_EQ(form->SGRemoteServices.Cell(0, 1), "COM5");

  AnswerDialog("COM5 (fremd: Dial-up networking)");
  // Picks the remote-labelled COM5 item and gives the overwrite question the answer yes.
  ui.Answer(MsgResult::kYes);  // overwrite the record of COM5
  form->BInstallOwn.Click();

  // The first box is that question; afterwards COM5 is an own row, and the remote row is blanked.
  ASSERT_GE(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "Port belegt");
  EXPECT_THAT(OwnRows(*form), ElementsAre("COM5|Serial Port"));
  EXPECT_EQ(form->SGRemoteServices.Cell(0, 1), "");
  TvCOMInfo stored;
  ASSERT_TRUE(form->GetOsSpecific()->GetInstallInfo("COM5", &stored));
  EXPECT_TRUE(stored.LocalService);
}

TEST_F(OwnServicesWindowTest, CancelledDialogChangesNothing) {
  ASSERT_TRUE(adapter_.ok());
  auto form = StartWindow();
  form->BInstallOwn.Click();  // the fake user closes the dialog
  EXPECT_THAT(OwnRows(*form), ElementsAre("|"));
  EXPECT_THAT(ui.boxes, IsEmpty());
  TvCOMInfo stored;
  // Nothing is stored for COM2, the first offered port.
  EXPECT_FALSE(form->GetOsSpecific()->GetInstallInfo("COM2", &stored));
}

TEST_F(OwnServicesWindowTest, OpenPortIsNotUninstalledAndAClosedOneIsAfterTheQuestion) {
  ASSERT_TRUE(adapter_.ok());
  auto form = StartWindow();
  AnswerDialog("COM5");
  form->BInstallOwn.Click();
  ui.boxes.clear();
  ASSERT_TRUE(form->SGOwnServices.SelectCell(0, 1));

  // The status reply lists port 5 with state 1. Advancing the loop lets the window take it in, so
  // uninstall shows one box and keeps the row.
  adapter_.Reply(GET_VCOM_STATUS,
                 {kErrorSuccess, testing::VcomStatusBytes(1000, {{.port_number = 5, .state = 1}})});
  loop.AdvanceBy(Milliseconds(1000));
  form->BDeinstall.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, Ansi("Port geöffnet"));
  EXPECT_THAT(OwnRows(*form), ElementsAre("COM5|Serial Port"));

  // A reply with no ports leaves COM5 closed. After the yes, the row is blanked, uninstall is
  // disabled and the record is gone.
  adapter_.Reply(GET_VCOM_STATUS, {kErrorSuccess, testing::VcomStatusBytes(2000, {})});
  loop.AdvanceBy(Milliseconds(1000));
  ui.Answer(MsgResult::kYes);
  form->BDeinstall.Click();
  EXPECT_THAT(OwnRows(*form), ElementsAre("|"));
  EXPECT_FALSE(form->BDeinstall.Enabled());
  TvCOMInfo stored;
  EXPECT_FALSE(form->GetOsSpecific()->GetInstallInfo("COM5", &stored));
}

}  // namespace
}  // namespace vornik
