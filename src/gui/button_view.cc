#include "gui/button_view.h"

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

ButtonView::ButtonView(Button& model, QWidget& parent) : QPushButton(&parent), model_(model) {
  BindControl(*this, model_);
  // Enter and Escape are the window's business (the model's default and cancel buttons).
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { model_.Click(); });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void ButtonView::Refresh() {
  ShowControlState(*this, model_);
  setText(ToQt(model_.Caption()));
  setDefault(model_.IsDefault());
}

}  // namespace vornik
