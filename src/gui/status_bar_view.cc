/*
 * Mirrors a StatusBar model into a Qt status bar, copying its control state and simple text on
 * each model change.
 */
#include "gui/status_bar_view.h"

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

StatusBarView::StatusBarView(StatusBar& model, QWidget& parent) : QStatusBar(&parent), model_(model) {
  BindControl(*this, model_);
  setSizeGripEnabled(false);
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void StatusBarView::Refresh() {
  ShowControlState(*this, model_);
  showMessage(ToQt(model_.SimpleText()));
}

}  // namespace vornik
