#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace vornik {

// A push button. The default button answers Enter and the cancel button Escape in its window; a
// button with a modal result ends a modal run of its window when clicked.
//
// User-interface thread only.
class Button : public Control {
 public:
  using Control::Control;

  bool IsDefault() const { return default_; }
  void SetDefault(bool is_default);
  bool IsCancel() const { return cancel_; }
  void SetCancel(bool is_cancel);
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result);

  // User input, also for the program's "press the button": nothing while the button is disabled
  // or hidden. Sets a non-zero modal result on the window first, then calls on_click.
  void Click();
  std::function<void()> on_click;

 private:
  bool default_ = false;
  bool cancel_ = false;
  int modal_result_ = 0;
};

}  // namespace vornik
