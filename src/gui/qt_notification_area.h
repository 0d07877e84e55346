#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <memory>

#include "gui/control_view.h"
#include "shell/tray_icon.h"

namespace vornik {

// The desktop's notification area through Qt's tray icon. Adding fails while the desktop has no
// notification area. The user's clicks on the icon arrive as the mouse messages of the icon's
// callback: left click WM_LBUTTONUP, double click WM_LBUTTONDBLCLK, right click (the context
// request) WM_RBUTTONUP, middle click WM_MBUTTONUP.
//
// User-interface thread only, with a QApplication.
class QtNotificationArea final : public QObject, public NotificationArea {
 public:
  QtNotificationArea(ImageSource images, std::function<void(std::uint32_t)> on_mouse);
  ~QtNotificationArea() override;

  bool Notify(TrayOperation operation, const TrayIconData& data) override;

 private:
  void Show(const TrayIconData& data);

  ImageSource images_;
  std::function<void(std::uint32_t)> on_mouse_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace vornik
