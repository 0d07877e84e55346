#include "gui/check_box_view.h"

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

CheckBoxView::CheckBoxView(CheckBox& model, QWidget& parent) : QCheckBox(&parent), model_(model) {
  BindControl(*this, model_);
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void CheckBoxView::nextCheckState() { model_.Toggle(); }

void CheckBoxView::Refresh() {
  ShowControlState(*this, model_);
  setText(ToQt(model_.Caption()));
  setChecked(model_.Checked());
}

}  // namespace vornik
