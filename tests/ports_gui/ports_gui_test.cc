// The remote services' page and dialogs as the user sees them: every text fits its control,
// every control that takes the focus has a name a screen reader speaks, and a screenshot of each
// state lands in the build folder's screenshots.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/checked_capture.h"
#include "ports/ask_remote_service.h"
#include "ports/change_security_settings.h"
#include "ports/test_con.h"
#include "ports_fixture.h"
#include "ui/page_control.h"
#include "ui/tab_sheet.h"

namespace vornik {
namespace {

class PortsGuiTest : public PortsTest {
 protected:
  // Shows the form's window, checks that no caption is cut, and writes its screenshot.
  void Capture(Form& form, const std::string& name) {
    testing::CaptureChecked(form, VORNIK_SCREENSHOT_DIR, name);
  }

  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
};

TEST_F(PortsGuiTest, TheTableWithRows) {
  special_funcs_.SkipTestConnection = true;
  for (const char* port : {"COM5", "COM6"}) {
    PlayModal("FAskRemoteService", [this, port](Form&) {
      TFAskRemoteService& dialog = Page().AskRemoteService();
      dialog.CBCOM.SelectByUser(dialog.CBCOM.IndexOfItem(port));
      dialog.BOK.Click();
    });
    FakeTreeService service{SerialPortService()};
    Page().Install().InstallFromTree(service);
  }
  FakeTreeService printer{HcrpService()};
  printer.description.device_name.clear();
  PlayModal("FAskRemoteService", [this](Form&) { Page().AskRemoteService().BOK.Click(); });
  Page().Install().InstallFromTree(printer);
  ASSERT_EQ(Rows().size(), 3u);

  // The page as the main window holds it: the grid above its row of buttons.
  Form window("MainWin");
  window.SetBounds({0, 0, 574, 300});
  window.SetCaption("Vornik");
  PageControl pages("PageControl1");
  pages.SetSpokenName("Seiten");
  pages.SetAlign(Align::kClient);
  window.Add(pages);
  TabSheet page("TSRemote");
  page.SetCaption("Fremde Dienste");
  pages.AddPage(page);
  Panel buttons("PRemoteButtons");
  buttons.SetBounds({0, 0, 0, 41});
  buttons.SetAlign(Align::kBottom);
  page.Add(buttons);
  uninstall_.SetCaption("Deinstallieren");
  uninstall_.SetBounds({8, 8, 97, 25});
  properties_.SetCaption("Eigenschaften");
  properties_.SetBounds({112, 8, 97, 25});
  buttons.Add(uninstall_);
  buttons.Add(properties_);
  grid_.SetAlign(Align::kClient);
  for (int col = 0; col < 3; ++col) grid_.SetColWidth(col, std::array{56, 222, 170}[col]);
  page.Add(grid_);
  Capture(window, "remote-services-table");
}

TEST_F(PortsGuiTest, TheInstallDialogForASerialAndAPrinterService) {
  TFAskRemoteService& dialog = Page().AskRemoteService();
  struct Case {
    const char* name;
    bool printer;
  };
  for (const Case c : {Case{"install-dialog-com", false}, Case{"install-dialog-lpt", true}}) {
    dialog.PrinterMode = c.printer;
    dialog.CBCOM.SetItems(BuildPortOffer(Page().Ports(), c.printer, false, nullptr, Page().Table()));
    dialog.CBCOM.SetItemIndex(0);
    Capture(dialog, c.name);
    EXPECT_EQ(dialog.CBNokiaWorkarounds.Visible(), !c.printer);
  }
}

TEST_F(PortsGuiTest, ThePropertiesDialog) {
  TvCOMInfo record = SampleRecord("COM5");
  TFChangeSecuritySettings& dialog = Page().ChangeSecuritySettings();
  dialog.LoadFrom(record);
  Capture(dialog, "properties-dialog");
}

TEST_F(PortsGuiTest, TheTestDialogInEachState) {
  TFTestCon& dialog = Page().TestCon();
  TvCOMInfo record = SampleRecord("COM5");
  dialog.SetRecord(record);
  Capture(dialog, "test-dialog-ready");
  dialog.Show();
  dialog.BTest.Click();
  EXPECT_FALSE(dialog.BTest.Enabled());
  Capture(dialog, "test-dialog-testing");
  const std::vector<std::uint8_t> failed = {0x03, 0xE9, 0x00, 0x08, 0x56, 0x34, 0x12,
                                            0xEF, 0xCD, 0xAB, 0x00, 0x04};
  dialog.SetRecord(record);
  dialog.HandleTestMessage(failed);
  EXPECT_TRUE(dialog.BTest.Enabled());
  Capture(dialog, "test-dialog-failed");
}

}  // namespace
}  // namespace vornik
