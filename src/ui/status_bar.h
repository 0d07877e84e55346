#pragma once

#include <string>

#include "ui/control.h"

namespace vornik {

// The status line at the bottom of a window: one simple panel with an ANSI text.
//
// User-interface thread only.
class StatusBar : public Control {
 public:
  explicit StatusBar(std::string name = {}) : Control(std::move(name)) {
    SetBounds({0, 0, 0, kHeight});
    SetAlign(Align::kBottom);
  }
  static constexpr int kHeight = 19;

  const std::string& SimpleText() const { return simple_text_; }
  void SetSimpleText(std::string text) {
    if (text == simple_text_) return;
    simple_text_ = std::move(text);
    NotifyChanged();
  }

 private:
  std::string simple_text_;
};

}  // namespace vornik
