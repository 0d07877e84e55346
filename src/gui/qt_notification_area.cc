/*
 * Passes the program's tray requests (add, modify, delete) to a single QSystemTrayIcon, which is
 * made on add and deleted on delete. Icon and tip come from TrayIconData, and the image is looked
 * up through the image source by the tray set's list name and index. Qt's activation reasons
 * become window mouse messages for the on_mouse callback.
 */
#include "gui/qt_notification_area.h"

#include "gui/qt_text.h"
#include "shell/image_list.h"
#include "shell/window_messages.h"

namespace vornik {
namespace {

constexpr std::uint32_t WM_MBUTTONUP = 0x0208;

// A value outside the three sets falls back to the idle images.
std::string_view ListOf(TrayIconSet set) {
  switch (set) {
    case TrayIconSet::kIdle: return kIconsIdle;
    case TrayIconSet::kConnected: return kIconsConnected;
    case TrayIconSet::kActive: return kIconsActive;
  }
  return kIconsIdle;
}

// An unknown activation maps to 0, which the click handler drops instead of forwarding.
std::uint32_t MouseMessageOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: return WM_LBUTTONUP;
    case QSystemTrayIcon::DoubleClick: return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context: return WM_RBUTTONUP;
    case QSystemTrayIcon::MiddleClick: return WM_MBUTTONUP;
    case QSystemTrayIcon::Unknown: break;
  }
  return 0;
}

}  // namespace

QtNotificationArea::QtNotificationArea(ImageSource images, std::function<void(std::uint32_t)> on_mouse)
    : images_(std::move(images)), on_mouse_(std::move(on_mouse)) {}

QtNotificationArea::~QtNotificationArea() = default;

bool QtNotificationArea::Notify(TrayOperation operation, const TrayIconData& data) {
  switch (operation) {
    case TrayOperation::kAdd:
      // A second add while an icon exists fails, and so does an add when the desktop offers no
      // tray.
      if (icon_ || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
      icon_ = std::make_unique<QSystemTrayIcon>();
      // With this object as the context, the connection ends when the notification area is
      // destroyed.
      QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this,
                       [this](QSystemTrayIcon::ActivationReason reason) {
                         if (const std::uint32_t message = MouseMessageOf(reason); message != 0) {
                           on_mouse_(message);
                         }
                       });
      Show(data);
      icon_->show();
      return true;
    case TrayOperation::kModify:
      // Modify and delete fail until an add has succeeded. After a delete icon_ is empty, so a
      // repeated delete returns false.
      if (!icon_) return false;
      Show(data);
      return true;
    case TrayOperation::kDelete:
      if (!icon_) return false;
      icon_->hide();
      // The icon may be deleted from inside its own click: let Qt finish with it first.
      icon_.release()->deleteLater();
      return true;
  }
  return false;
}

void QtNotificationArea::Show(const TrayIconData& data) {
  // Without an image source only the tip changes, and the icon stays as it was.
  if (images_) icon_->setIcon(images_(std::string(ListOf(data.image.set)), data.image.index));
  icon_->setToolTip(ToQt(data.tip));
}

}  // namespace vornik
