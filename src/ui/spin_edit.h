#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace vornik {

// A number field with up and down arrows. The value stays within [Min(), Max()] unless both are
// equal, which means no limit. on_change follows every change of the value.
//
// User-interface thread only.
class SpinEdit : public Control {
 public:
  using Control::Control;

  int Min() const { return min_; }
  int Max() const { return max_; }
  // Also brings the value within the new range.
  void SetRange(int min, int max);
  int Value() const { return value_; }
  void SetValue(int value);

  // User input: the value the user entered or stepped to; nothing while disabled or hidden.
  void SetValueByUser(int value);
  std::function<void()> on_change;

 private:
  int Limit(int value) const;

  int min_ = 0;
  int max_ = 0;
  int value_ = 0;
};

}  // namespace vornik
