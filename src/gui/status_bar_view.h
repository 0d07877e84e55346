#pragma once

#include <QStatusBar>

#include "ui/status_bar.h"

namespace vornik {

// Shows a StatusBar's simple text.
class StatusBarView final : public QStatusBar {
 public:
  StatusBarView(StatusBar& model, QWidget& parent);

 private:
  void Refresh();

  StatusBar& model_;
  Subscription subscription_;
};

}  // namespace vornik
