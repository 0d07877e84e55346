/*
 * Role setters notify the view only when a value changes. Click is the single input path: it
 * checks enabled and visible, hands a modal result to the enclosing form, then fires on_click.
 */
#include "ui/button.h"

#include "ui/form.h"

namespace vornik {

void Button::SetDefault(bool is_default) {
  if (is_default == default_) return;
  default_ = is_default;
  NotifyChanged();
}

void Button::SetCancel(bool is_cancel) {
  if (is_cancel == cancel_) return;
  cancel_ = is_cancel;
  NotifyChanged();
}

void Button::SetModalResult(int result) {
  if (result == modal_result_) return;
  modal_result_ = result;
  NotifyChanged();
}

void Button::Click() {
  if (!Enabled() || !Visible()) return;
  if (modal_result_ != 0) {
    // This happens before on_click, so a handler runs with the window's result already set.
    if (Form* form = ParentForm()) form->SetModalResult(modal_result_);
  }
  Fire(on_click);
}

}  // namespace vornik
