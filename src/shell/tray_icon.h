#pragma once

#include <optional>
#include <string>

namespace vornik {

// The three animations of the notification-area icon and the number of images of each.
enum class TrayIconSet { kIdle, kConnected, kActive };
int ImageCount(TrayIconSet set);

struct TrayImage {
  TrayIconSet set = TrayIconSet::kIdle;
  int index = 0;
  bool operator==(const TrayImage&) const = default;
};

enum class TrayOperation { kAdd, kModify, kDelete };

// What the program hands to the notification area for its one icon.
struct TrayIconData {
  static constexpr unsigned kId = 100;
  static constexpr unsigned kCallbackMessage = 0x8032;  // FORM_NOTIFY_TRAY
  TrayImage image;
  std::string tip;  // at most 63 characters
  bool operator==(const TrayIconData&) const = default;
};

// The desktop's notification area (Shell_NotifyIcon). False when the operation failed, as an add
// does before the area exists.
class NotificationArea {
 public:
  virtual ~NotificationArea() = default;
  virtual bool Notify(TrayOperation operation, const TrayIconData& data) = 0;
};

// The main window's icon in the notification area. User-interface thread only.
class TrayIcon {
 public:
  explicit TrayIcon(NotificationArea& area) : area_(area) {}

  // Without a tip the icon's tip is "Vornik"; a longer tip is cut to 63 characters.
  bool SetIcon(TrayImage image, TrayOperation operation, std::optional<std::string> tip = std::nullopt);

 private:
  NotificationArea& area_;
};

}  // namespace vornik
