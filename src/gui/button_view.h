#pragma once

#include <QPushButton>

#include "ui/button.h"

namespace vornik {

// Shows a Button; a click goes to Button::Click.
class ButtonView final : public QPushButton {
 public:
  ButtonView(Button& model, QWidget& parent);

 private:
  void Refresh();

  Button& model_;
  Subscription subscription_;
};

}  // namespace vornik
