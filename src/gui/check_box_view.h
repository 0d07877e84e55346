#pragma once

#include <QCheckBox>

#include "ui/check_box.h"

namespace vornik {

// Shows a CheckBox; a click, and a toggle through the accessibility interface, go to
// CheckBox::Toggle, which decides the state shown.
class CheckBoxView final : public QCheckBox {
 public:
  CheckBoxView(CheckBox& model, QWidget& parent);

 protected:
  void nextCheckState() override;

 private:
  void Refresh();

  CheckBox& model_;
  Subscription subscription_;
};

}  // namespace vornik
