#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace vornik {

// A check box. As in the form toolkit the program was designed with, changing the state by
// program is a click too: on_click follows every change, by user or program.
//
// User-interface thread only.
class CheckBox : public Control {
 public:
  using Control::Control;

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  // User input: flips the state; nothing while disabled or hidden.
  void Toggle();
  std::function<void()> on_click;

 private:
  bool checked_ = false;
};

}  // namespace vornik
