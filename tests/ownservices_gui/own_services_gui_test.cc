// The own services' page and dialog and the active connections' page as the user sees them:
// every text fits its control, every control that takes the focus has a name a screen reader
// speaks, and a screenshot of each lands in the build folder's screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <initializer_list>
#include <string>
#include <vector>

#include "connections/performance_fixture.h"
#include "gui/checked_capture.h"
#include "ownservices/ask_own_service.h"
#include "platform/fake_local_clock.h"
#include "ownservices/own_services.h"
#include "ui/button.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/tab_sheet.h"

namespace vornik {
namespace {

// Refuses every start, so the table never launches an application.
class NoApplications final : public ApplicationStarter {
 public:
  bool StartApplication(std::string_view /*port*/, const Uuid& /*uuid*/, bool /*remote*/) override {
    return false;
  }
};

// A main window of one page that holds `grid` above a row of `buttons`.
class OnePageWindow {
 public:
  // Buttons are laid out from left to right at 104-pixel steps, each 97 wide with a 7-pixel gap,
  // so a second button starts at 112. The row panel is added only when there are buttons;
  // otherwise the grid is the page's only child.
  OnePageWindow(std::string caption, StringGrid& grid, std::initializer_list<Button*> buttons) {
    window_.SetBounds({0, 0, 574, 300});
    window_.SetCaption("Vornik");
    pages_.SetSpokenName("Seiten");
    pages_.SetAlign(Align::kClient);
    window_.Add(pages_);
    page_.SetCaption(std::move(caption));
    pages_.AddPage(page_);
    if (buttons.size() != 0) {
      row_.SetBounds({0, 0, 0, 41});
      row_.SetAlign(Align::kBottom);
      page_.Add(row_);
      int left = 8;
      for (Button* button : buttons) {
        button->SetBounds({left, 8, 97, 25});
        row_.Add(*button);
        left += 104;
      }
    }
    grid.SetAlign(Align::kClient);
    page_.Add(grid);
  }
  Form& Window() { return window_; }

 private:
  Form window_{"MainWin"};
  PageControl pages_{"PageControl1"};
  TabSheet page_{"TSPage"};
  Panel row_{"PButtons"};
};

class OwnServicesGuiTest : public ::testing::Test {
 protected:
  // Screenshots go to the build's screenshot folder under `name`.
  void Capture(Form& form, const std::string& name) {
    testing::CaptureChecked(form, VORNIK_SCREENSHOT_DIR, name);
  }

  // QApplication keeps references to argc and argv, so they are members declared before app_: they
  // are built first and outlive it.
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
};

TEST_F(OwnServicesGuiTest, TheOwnServiceDialog) {
  // A fixed moment replaces the real clock.
  FakeLocalClock clock({2026, 12, 15, 7, 5, 9});
  // Only the second entry holds "Serial Port", so the expected description comes from its text
  // after "lokal: ".
  TFAskOwnService dialog([] { return std::vector<std::string>{"COM3", "COM4 (lokal: Serial Port)"}; },
                         clock);
  Capture(dialog, "own-service-dialog");
  EXPECT_EQ(dialog.EDescription.Text(), "Serial Port");
}

TEST_F(OwnServicesGuiTest, TheOwnServicesTableWithRows) {
  StringGrid grid("SGOwnServices");
  grid.SetColCount(3);
  grid.SetRowCount(2);
  grid.SetFixedCols(0);
  // Only the first two columns get widths, 57 and 400; the third keeps its default.
  for (int col = 0; col < 2; ++col) grid.SetColWidth(col, std::array{57, 400}[col]);
  Button uninstall("BDeinstall");
  uninstall.SetCaption("Deinstallieren");
  Button install("BInstallOwn");
  install.SetCaption("Installieren");
  NoApplications applications;
  // The table writes into the given grid and uninstall button.
  TOwnServices table(grid, uninstall, 4096, applications);
  for (const char* port : {"COM3", "COM4"}) {
    TvCOMInfo record;
    record.PORTNAME = port;
    // port is a const char*, so it is compared through std::string; comparing it directly with the
    // literal would compare addresses.
    record.ServiceName = port == std::string("COM3") ? "Serial Port" : "LAN Access Using PPP";
    table.AddOwnService(record);
  }
  // The window is built after the table has filled the grid.
  OnePageWindow page("Eigene Dienste", grid, {&uninstall, &install});
  Capture(page.Window(), "own-services-table");
  // With rows present, the table has enabled the uninstall button.
  EXPECT_TRUE(uninstall.Enabled());
}

TEST_F(OwnServicesGuiTest, TheActiveConnectionsWithRows) {
  testing::PerformanceFixture connections;
  TvCOMInfo own;
  own.LocalService = true;
  own.ServiceName = "Serial Port";
  // COM3 is marked as a local own service, described as "Serial Port".
  connections.driver.records["COM3"] = own;
  const BD_ADDR phone = {0xA1, 0xC4, 0x51, 0xEE, 0x02, 0x00};
  // Port 3 is connected and its counters grow by 4096 bytes per second in each direction; port 5
  // is only waiting.
  const auto entries = [&](std::uint32_t second) {
    return std::vector<VcomStatusEntry>{
        {.port_number = 3, .state = kVcomConnected, .bytes_received = second * 4096,
         .bytes_sent = second * 4096, .address = phone, .link_info_level = 2, .flags = 1},
        {.port_number = 5, .state = kVcomWaiting}};
  };
  // Four refreshes at 1000 to 4000 ms, so the counters end at 16384 bytes each way.
  for (std::uint32_t second = 1; second <= 4; ++second) connections.Refresh(second * 1000, entries(second));
  // With no buttons, the grid fills the whole page.
  OnePageWindow page("Aktive Verbindungen", connections.grid, {});
  Capture(page.Window(), "active-connections");
  EXPECT_EQ(connections.grid.Cell(3, 2), "Verbunden [Master]");
}

}  // namespace
}  // namespace vornik
