#include "gui/check_box_view.h"

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

CheckBoxView::CheckBoxView(CheckBox& model, QWidget& parent) : QCheckBox(&parent), model_(model) {
  BindControl(*this, model_);
  // A screen reader's toggle sets the state without a click; it goes to the model as a click does.
  connect(this, &QCheckBox::toggled, this, [this](bool checked) {
    if (checked != model_.Checked()) model_.Toggle();
  });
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
