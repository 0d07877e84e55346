#pragma once

#include "shell/desktop.h"
#include "shell/tray_icon.h"

namespace vornik {

// The desktop of the program without a display: no cursor, no windows to bring forward; the
// process ends as on any desktop.
class HeadlessDesktop final : public Desktop {
 public:
  std::optional<ScreenPoint> CursorPos() override { return std::nullopt; }
  void SetForegroundWindow(Form& /*window*/) override {}
  void SetApplicationTitle(std::string /*title*/) override {}
  void SetApplicationIcon(std::string_view /*image_list*/, int /*index*/) override {}
  void AddWindow(Form& /*window*/) override {}
  void ExitProcess(int code) override;
};

// The notification area of the program without a display: it takes every icon and shows none,
// so that the program stays in its hidden state and never opens its window for want of a tray.
class HeadlessNotificationArea final : public NotificationArea {
 public:
  bool Notify(TrayOperation /*operation*/, const TrayIconData& /*data*/) override { return true; }
};

}  // namespace vornik
