/*
 * Keeps a number field's value within its range and fires on_change only on a real change. User
 * input takes the same path, but only while the field is enabled and visible.
 */
#include "ui/spin_edit.h"

#include <algorithm>

namespace vornik {

int SpinEdit::Limit(int value) const {
  if (min_ == max_) return value;
  // The bounds may come in either order: with min 10 and max 0, 15 is clamped to 10.
  return std::clamp(value, std::min(min_, max_), std::max(min_, max_));
}

void SpinEdit::SetRange(int min, int max) {
  if (min == min_ && max == max_) return;
  min_ = min;
  max_ = max;
  NotifyChanged();
  // Re-clamps the current value, so on_change fires if the new range moved it.
  SetValue(value_);
}

void SpinEdit::SetValue(int value) {
  value = Limit(value);
  if (value == value_) return;
  value_ = value;
  NotifyChanged();
  Fire(on_change);
}

void SpinEdit::SetValueByUser(int value) {
  if (!Enabled() || !Visible()) return;
  SetValue(value);
}

}  // namespace vornik
