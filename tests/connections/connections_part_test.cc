/*
 * Checks ConnectionsPart as the main window's only part. The fake adapter answers the driver's
 * GET_VCOM_STATUS request, and ShellFixture provides the loop, the tray and the stored settings.
 * The make_parts hook builds the part for the form and keeps a plain pointer to it, valid while
 * the form lives.
 */
#include "connections/connections_part.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "connections/vcom_status_bytes.h"
#include "osspecific/driver_interface.h"
#include "shell/fake_adapter.h"
#include "shell/form1.h"
#include "shell/shell_fixture.h"

namespace vornik {
namespace {

// The address is shown last byte first, so these bytes read as AB-CD-EF-12-34-56.
constexpr BD_ADDR kPhone = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};

// The main window with the active connections as its only part, and the driver's side.
class ConnectionsPartTest : public ::testing::Test, public testing::ShellFixture {
 protected:
  std::unique_ptr<TForm1> MakeWindow() {
    ShellServices services = Services();
    services.make_parts = [this](TForm1& form) -> std::unique_ptr<ShellParts> {
      auto part = std::make_unique<ConnectionsPart>(form, devices_);
      part_ = part.get();
      return part;
    };
    return std::make_unique<TForm1>(services);
  }
  void ReplyStatus(std::uint32_t driver_time, const std::vector<VcomStatusEntry>& entries) {
    // The reply is queued before the window is made, so the status request after start-up finds
    // it.
    adapter_.Reply(GET_VCOM_STATUS, {kErrorSuccess, testing::VcomStatusBytes(driver_time, entries)});
  }

  NoConnectedDeviceList devices_;
  testing::FakeAdapter adapter_{root.path()};
  ConnectionsPart* part_ = nullptr;
};

TEST_F(ConnectionsPartTest, RowsAppearOnceTheChannelIsOpenAndStopWithIt) {
  ASSERT_TRUE(adapter_.ok());
  ReplyStatus(1000, {{.port_number = 5, .state = kVcomConnected, .bytes_received = 10, .address = kPhone}});
  auto form = MakeWindow();
  RunStartUp();
  loop.AdvanceBy(Milliseconds(1000));

  EXPECT_EQ(form->SGPerformance.Cell(2, 2), "COM5");
  EXPECT_EQ(form->SGPerformance.Cell(0, 2), "AB-CD-EF-12-34-56");
  EXPECT_EQ(form->SGPerformance.Cell(3, 2), "Verbunden");
  EXPECT_TRUE(part_->Performance().IsPortOpen("COM5"));
  EXPECT_EQ(tray.calls.back().second.image.set, TrayIconSet::kActive);

  // A name that arrives for the device.
  const std::string utf8_name = "Handy M\xC3\xBCller";
  form->RemoteNameRequest(RemoteNameReply{0, kPhone, utf8_name});
  // The UTF-8 name is shown with the single byte 0xFC for ü, and the reply with a non-zero status
  // leaves the name unchanged.
  EXPECT_EQ(form->SGPerformance.Cell(0, 2), "Handy M\xFCller");
  form->RemoteNameRequest(RemoteNameReply{4, kPhone, "Fehler"});
  EXPECT_EQ(form->SGPerformance.Cell(0, 2), "Handy M\xFCller");

  form->CloseCOM99();
  EXPECT_FALSE(part_->Performance().UpdatesRunning());
  // Closing stops the updates but keeps the rows until a refresh.
  EXPECT_TRUE(part_->Performance().IsPortOpen("COM5")) << "the rows stay until the next refresh";
}

TEST_F(ConnectionsPartTest, EightColumnWidthsAreStoredAndLoadedAgain) {
  {
    auto form = MakeWindow();
    // The grid has 9 columns, yet only columns 0 to 7 get their widths stored, as the checks below
    // show.
    EXPECT_EQ(form->SGPerformance.ColCount(), 9);
    RunStartUp();
    form->SGPerformance.SetColWidth(7, 77);
    form->StoreWinPos();
  }
  for (int col = 0; col < 8; ++col) {
    EXPECT_NE(Stored("MainWin", "SGPerformanceCol" + std::to_string(col) + "Width"), "<missing>");
  }
  EXPECT_EQ(Stored("MainWin", "SGPerformanceCol8Width"), "<missing>");
  EXPECT_EQ(Stored("MainWin", "SGPerformanceCol9Width"), "<missing>");

  auto form = MakeWindow();
  RunStartUp();
  EXPECT_EQ(form->SGPerformance.ColWidth(7), 77);
}

}  // namespace
}  // namespace vornik
