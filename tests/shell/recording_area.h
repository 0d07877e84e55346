#pragma once

#include <utility>
#include <vector>

#include "shell/tray_icon.h"

namespace vornik::testing {

// A notification area that records each operation and answers with `result`.
class RecordingArea final : public NotificationArea {
 public:
  bool Notify(TrayOperation operation, const TrayIconData& data) override {
    calls.emplace_back(operation, data);
    return result;
  }
  std::size_t Count(TrayOperation operation) const {
    std::size_t count = 0;
    for (const auto& call : calls) count += call.first == operation ? 1 : 0;
    return count;
  }

  std::vector<std::pair<TrayOperation, TrayIconData>> calls;
  bool result = true;
};

}  // namespace vornik::testing
