/*
 * Checks the program's image tables and the Qt widgets that show them, all run under the QtAppTest
 * fixture. ProgramImage is probed by list name and index over every known list, one past the end
 * and -1 included, and ProgramImageName supplies the names a screen reader gives the tree's
 * pictures. The notification area is checked on a host without a tray. A form view built from a
 * TFMBox over fake UI services is checked for its image label.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <string>

#include "gui/form_view.h"
#include "gui/program_images.h"
#include "gui/qt_notification_area.h"
#include "gui/qt_app_fixture.h"
#include "shell/fm_box.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

using ShellGuiTest = QtAppTest;

// Expected number of images in one named list: indexes 0 to count - 1 must load, and count itself
// must not.
struct ListSize {
  const char* list;
  int count;
};

TEST_F(ShellGuiTest, EveryImageListHasItsImagesAndNoMore) {
  const ListSize lists[] = {{"ILCoDIcons", 19},    {"ILStates", 4},       {"ILPageImages", 7},
                            {"ILAppImage", 1},     {"ILErrorImage", 1},   {"IconsIdle", 1},
                            {"IconsConnected", 2}, {"IconsActive", 4}};
  for (const ListSize& list : lists) {
    for (int index = 0; index < list.count; ++index) {
      const QIcon icon = ProgramImage(list.list, index);
      ASSERT_FALSE(icon.isNull()) << list.list << " " << index;
      // An icon that is not null could still render nothing, so it is drawn at 16×16 to check the
      // image data itself.
      EXPECT_FALSE(icon.pixmap(16, 16).toImage().isNull());
    }
    EXPECT_TRUE(ProgramImage(list.list, list.count).isNull()) << list.list;
    EXPECT_TRUE(ProgramImage(list.list, -1).isNull()) << list.list;
  }
  EXPECT_TRUE(ProgramImage("ILUnknown", 0).isNull());
}

// A screen reader says what a node's pictures show: every device, service and state image has a
// name, the overlays that only mark another image have none.
TEST_F(ShellGuiTest, EveryPictureOfTheTreeHasAName) {
  for (int index = 0; index < 19; ++index) {
    // Of the 19 indexes, only 0 and 16 are overlays; every other one must have a non-empty name.
    const bool overlay = index == 0 || index == 16;
    EXPECT_EQ(ProgramImageName("ILCoDIcons", index).empty(), overlay) << index;
  }
  for (int index = 0; index < 4; ++index) EXPECT_FALSE(ProgramImageName("ILStates", index).empty()) << index;
  EXPECT_EQ(ProgramImageName("ILCoDIcons", 4), "Laptop");
  EXPECT_EQ(ProgramImageName("ILStates", 1), "verbunden");
  EXPECT_TRUE(ProgramImageName("ILCoDIcons", 19).empty());
  EXPECT_TRUE(ProgramImageName("ILStates", -1).empty());
  EXPECT_TRUE(ProgramImageName("ILPageImages", 0).empty());
}

TEST_F(ShellGuiTest, FramesOfAnAnimationDiffer) {
  const QImage first = ProgramImage("IconsActive", 0).pixmap(16, 16).toImage();
  const QImage second = ProgramImage("IconsActive", 1).pixmap(16, 16).toImage();
  EXPECT_NE(first, second);
}

TEST_F(ShellGuiTest, WithoutNotificationAreaAddingTheIconFails) {
  // The failing Notify calls below only prove something when no tray exists, so the test stops
  // here if a tray host is present.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "tests run without a tray host";
  QtNotificationArea area(ProgramImage, [](std::uint32_t) {});
  EXPECT_FALSE(area.Notify(TrayOperation::kAdd, {{TrayIconSet::kIdle, 0}, "Vornik"}));
  EXPECT_FALSE(area.Notify(TrayOperation::kModify, {{TrayIconSet::kActive, 1}, "Vornik"}));
}

TEST_F(ShellGuiTest, NotificationBoxShowsTheErrorSign) {
  FakeUiServices ui;
  TFMBox box(ui);
  FormView view(box, {ProgramImage, ProgramImageName});
  auto* image = view.findChild<QLabel*>("Image1");
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->pixmap().isNull());
  EXPECT_EQ(image->geometry(), QRect(16, 16, 33, 33));
}

}  // namespace
}  // namespace vornik
