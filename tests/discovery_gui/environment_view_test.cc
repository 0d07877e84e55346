// The page "Bluetooth Umgebung" and the device and service dialogs in their Qt windows:
// everything the models hold shows, and nothing is cut off.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "discovery/device_details.h"
#include "discovery/discovery_fakes.h"
#include "discovery/environment.h"
#include "discovery/service_details.h"
#include "gui/form_view.h"
#include "gui/qt_app_fixture.h"
#include "gui/screenshot.h"
#include "platform/fake_event_loop.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// Builds the folder from the build-time VORNIK_SCREENSHOT_DIR and creates it, with any missing
// parents, on each call, so every SaveScreenshot below writes into an existing directory.
// create_directories does nothing when the folder is already there.
std::filesystem::path ShotFolder() {
  const std::filesystem::path folder = std::filesystem::path(VORNIK_SCREENSHOT_DIR);
  std::filesystem::create_directories(folder);
  return folder;
}

// Every label and button shows its whole text, and no other control covers a label's text.
void ExpectNoTextCut(QWidget& window) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // A word-wrapped label is skipped because its size hint measures one line, which it need not
    // fit.
    if (!label->isVisible() || label->wordWrap()) continue;
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    // The text area is the label's top-left corner plus its preferred size, not its real geometry,
    // so a label stretched wider counts only as far as its text can reach. It is compared only
    // with visible direct siblings, whose geometries share the parent's coordinates.
    const QRect text(label->pos(), label->sizeHint());
    for (const QWidget* sibling :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == label || !sibling->isVisible()) continue;
      EXPECT_FALSE(text.intersects(sibling->geometry()))
          << label->text().toStdString() << " under " << sibling->objectName().toStdString();
    }
  }
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    // Qt draws no mnemonic '&', so it is removed before measuring. The bare text advance is the
    // bound, with nothing added for the button's frame.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove('&')))
        << button->text().toStdString();
  }
}

class EnvironmentViewTest : public QtAppTest {
 protected:
  EnvironmentViewTest() {
    // The window is 574 by 420 pixels and the page control fills its client area, so every check
    // below runs at that one size.
    window_.SetBounds({0, 0, 574, 420});
    pages_.SetAlign(Align::kClient);
    window_.Add(pages_);
  }

  FakeEventLoop loop_;
  FakeUiServices ui_;
  Form window_{"Form1"};
  PageControl pages_{"PageControl1"};
  // This member takes loop_, ui_ and pages_. Members are built in declaration order, so it must
  // stay below them.
  TEnvironment environment_{PlainEnvironment(loop_, ui_, pages_)};
};

TEST_F(EnvironmentViewTest, PageShowsDevicesAndServices) {
  // Two devices are added, and only device 1 gets a name and services. So the first top-level row
  // must show its name with its address, and have two child rows.
  environment_.AddOrUpdateDevice(Found(1, {0x0C, 0x01, 0x12}));
  environment_.SetDeviceName(Address(1), "Notebook Anna");
  environment_.AddOrUpdateDevice(Found(2, {0x04, 0x02, 0x5A}));
  ServiceList services;
  services.push_back(Service("Serial Port", UuidFrom16(0x1101)));
  services.push_back(Service("OBEX Object Push", UuidFrom16(0x1105)));
  environment_.SetDeviceServices(Address(1), std::move(services));
  // The page is chosen and the view built before Show and processEvents, so Qt has laid out the
  // widgets before sizes and visibility are read.
  pages_.SetActivePageIndex(0);
  FormView view(window_);
  window_.Show();
  QApplication::processEvents();

  auto* tree = view.findChild<QTreeWidget*>("TVDevices");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->isVisible());
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Notebook Anna (00-00-00-00-00-01)");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  // More than 400 of the window's 574 pixels go to the tree.
  EXPECT_GT(tree->width(), 400);
  for (const char* name : {"BQueryServices", "BInstall", "BSearch", "CBSorting"}) {
    const QWidget* control = view.findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_TRUE(control->isVisible()) << name;
  }
  ExpectNoTextCut(view);
  EXPECT_TRUE(SaveScreenshot(view, (ShotFolder() / "environment-page.png").string()));
}

TEST_F(EnvironmentViewTest, DetailsDialogsShowTheirTextsWhole) {
  // The device dialog and the service dialog are built and shown together, so one processEvents
  // lays out both.
  TDeviceInfo device = Found(1, {0x04, 0x02, 0x5A});
  device.name = "Nokia 6310i";
  TFDevDetails device_details(device);
  FormView device_view(device_details);
  device_details.Show();

  auto record = std::make_unique<SDPRecord>();
  record->service_name = "OBEX Object Push";
  record->uuid = UuidFrom16(0x1105);
  record->type = kSdpTypeObexPush;
  record->psm = 3;
  record->scn = 4;
  record->supported_formats = 0x3F;
  const TService service(std::move(record));
  TFServiceDetails service_details(service);
  FormView service_view(service_details);
  service_details.Show();
  QApplication::processEvents();

  for (QWidget* window :
       {static_cast<QWidget*>(&device_view), static_cast<QWidget*>(&service_view)}) {
    ExpectNoTextCut(*window);
    // Each visible line edit must hold its text advance plus 8 pixels, room beyond the bare glyphs
    // for the edit's frame and margins.
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
      if (!edit->isVisible()) continue;
      EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
          << edit->objectName().toStdString();
    }
  }
  EXPECT_TRUE(SaveScreenshot(device_view, (ShotFolder() / "device-details.png").string()));
  EXPECT_TRUE(SaveScreenshot(service_view, (ShotFolder() / "service-details.png").string()));
}

}  // namespace
}  // namespace vornik
