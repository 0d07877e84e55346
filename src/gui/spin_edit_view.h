#pragma once

#include <QSpinBox>

#include "ui/spin_edit.h"

namespace vornik {

// Shows a SpinEdit; a value the user enters or steps to goes to SpinEdit::SetValueByUser.
class SpinEditView final : public QSpinBox {
 public:
  SpinEditView(SpinEdit& model, QWidget& parent);

 private:
  void Refresh();

  SpinEdit& model_;
  Subscription subscription_;
};

}  // namespace vornik
