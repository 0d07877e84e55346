/*
 * SetChecked notifies and fires on_click on every real change; Toggle is the guarded user path.
 */
#include "ui/check_box.h"

namespace vornik {

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  NotifyChanged();
  Fire(on_click);
}

void CheckBox::Toggle() {
  if (!Enabled() || !Visible()) return;
  SetChecked(!checked_);
}

}  // namespace vornik
