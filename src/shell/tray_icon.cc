/*
 * Sizes the icon animations and hands the single icon's image and tip to the notification area.
 */
#include "shell/tray_icon.h"

namespace vornik {

int ImageCount(TrayIconSet set) {
  switch (set) {
    case TrayIconSet::kIdle: return 1;
    case TrayIconSet::kConnected: return 2;
    case TrayIconSet::kActive: return 4;
  }
  // Covers a value outside the three sets.
  return 1;
}

bool TrayIcon::SetIcon(TrayImage image, TrayOperation operation, std::optional<std::string> tip) {
  constexpr std::size_t kMaxTip = 63;
  TrayIconData data{image, tip.value_or("Vornik")};
  if (data.tip.size() > kMaxTip) data.tip.resize(kMaxTip);
  return area_.Notify(operation, data);
}

}  // namespace vornik
