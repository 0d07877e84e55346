/*
 * Keeps a QSpinBox in step with a SpinEdit. The user's values go to SetValueByUser, and model
 * changes come back into the box.
 */
#include "gui/spin_edit_view.h"

#include <QSignalBlocker>
#include <algorithm>
#include <limits>

#include "gui/control_view.h"

namespace vornik {

SpinEditView::SpinEditView(SpinEdit& model, QWidget& parent) : QSpinBox(&parent), model_(model) {
  BindControl(*this, model_);
  connect(this, &QSpinBox::valueChanged, this, [this](int value) {
    model_.SetValueByUser(value);
    // Shows whatever value the model holds after taking the user's value.
    Refresh();
  });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void SpinEditView::Refresh() {
  // Blocked signals keep the clamping done by setRange and setValue from being reported as user
  // input.
  const QSignalBlocker blocker(this);
  ShowControlState(*this, model_);
  // Equal bounds mean no limit, the full int range. Reversed bounds are swapped, so Min 10 and Max
  // 0 give 0 to 10.
  if (model_.Min() == model_.Max()) {
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  } else {
    setRange(std::min(model_.Min(), model_.Max()), std::max(model_.Min(), model_.Max()));
  }
  setValue(model_.Value());
}

}  // namespace vornik
