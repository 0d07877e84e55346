#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace vornik {

// A static text (its Caption()). An auto-sized label takes the size of its text, so its bounds
// only place it; a word-wrapped one breaks its text within its bounds.
//
// User-interface thread only.
class Label : public Control {
 public:
  using Control::Control;

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool word_wrap);

  // User input: a click on the label; nothing while disabled or hidden.
  void Click();
  std::function<void()> on_click;

 private:
  bool auto_size_ = true;
  bool word_wrap_ = false;
};

}  // namespace vornik
