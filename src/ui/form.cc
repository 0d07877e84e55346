/*
 * Window state for forms: border, position, limits and active control notify the view when they
 * change. Modeless closing and the end of a modal run share the on_close_query then on_close
 * handshake. A modal run goes BeginModal, then a non-zero SetModalResult, then TryEndModal.
 * TryEndModal either hides the window or puts the result back to 0 when a handler refuses. Enter
 * and Escape go to the first showing, enabled default or cancel button, found depth-first.
 */
#include "ui/form.h"

#include <algorithm>

#include "ui/button.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

// Depth-first search through nested containers; it only compares addresses, so `control` is never
// dereferenced.
bool Contains(const Container& root, const Control* control) {
  for (const Control* child : root.Children()) {
    if (child == control) return true;
    const auto* inner = dynamic_cast<const Container*>(child);
    if (inner != nullptr && Contains(*inner, control)) return true;
  }
  return false;
}

// The first showing, enabled button in `root` for which `wanted` holds.
Button* FindButton(const Container& root, bool (Button::*wanted)() const) {
  for (Control* child : root.Children()) {
    // A hidden child hides its whole subtree, so the buttons inside it are skipped too.
    if (!child->Visible()) continue;
    if (auto* button = dynamic_cast<Button*>(child); button != nullptr) {
      if ((button->*wanted)() && button->Enabled()) return button;
    } else if (const auto* inner = dynamic_cast<const Container*>(child); inner != nullptr) {
      if (Button* found = FindButton(*inner, wanted)) return found;
    }
  }
  return nullptr;
}

// A max of 0 means no upper limit, and min wins over max: Limit(500, 200, 400) is 400, and
// Limit(100, 200, 0) is 200.
int Limit(int value, int min, int max) {
  if (max > 0) value = std::min(value, max);
  return std::max(value, min);
}

}  // namespace

void Form::SetConstraints(const Constraints& constraints) {
  if (constraints == constraints_) return;
  constraints_ = constraints;
  SetBoundsFromView(Bounds());
  NotifyChanged();
}

Rect Form::Constrain(const Rect& bounds) const {
  // Only the size is limited; left and top pass through unchanged.
  return {bounds.left, bounds.top, Limit(bounds.width, constraints_.min_width, constraints_.max_width),
          Limit(bounds.height, constraints_.min_height, constraints_.max_height)};
}

void Form::SetBorderStyle(BorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  NotifyChanged();
}

void Form::SetPosition(FormPosition position) {
  if (position == position_) return;
  position_ = position;
  NotifyChanged();
}

void Form::SetStaysOnTop(bool on_top) {
  if (on_top == stays_on_top_) return;
  stays_on_top_ = on_top;
  NotifyChanged();
}

Control* Form::ActiveControl() const {
  // The control may have been destroyed since: only its address is compared.
  return Contains(*this, active_control_) ? active_control_ : nullptr;
}

void Form::SetActiveControl(Control* control) {
  // A control outside this window is ignored; null clears the active control.
  if (control != nullptr && !Contains(*this, control)) return;
  active_control_ = control;
  NotifyChanged();
}

void Form::Close() {
  if (modal_) {
    // A modal window only sets its result here; the close handlers run later, in TryEndModal.
    SetModalResult(static_cast<int>(MsgResult::kCancel));
    return;
  }
  CloseAction action = CloseAction::kHide;
  if (!CloseAllowed(action)) return;
  Hide();
  // on_release comes last, after Hide, because its handler may free this form.
  if (action == CloseAction::kFree) Fire(on_release);
}

bool Form::CloseAllowed(CloseAction& action) {
  bool can_close = true;
  // on_close_query may set can_close to false, and then on_close is not called at all.
  Fire(on_close_query, can_close);
  if (!can_close) return false;
  Fire(on_close, action);
  // Refused when on_close set the action to kNone.
  return action != CloseAction::kNone;
}

void Form::SetModalResult(int result) {
  if (result == modal_result_) return;
  modal_result_ = result;
  NotifyChanged();
}

void Form::BeginModal() {
  // The result is reset before showing, so a non-zero result left from an earlier run cannot end
  // this one at once.
  modal_result_ = 0;
  modal_ = true;
  NotifyChanged();
  Show();
}

bool Form::TryEndModal() {
  if (!modal_ || modal_result_ == 0) return false;
  CloseAction action = CloseAction::kHide;
  if (!CloseAllowed(action)) {
    // A refused close puts the result back to 0, so the run goes on until a new result is set.
    SetModalResult(0);
    return false;
  }
  EndModal(modal_result_);
  // The run is ended before on_release, whose handler may free the form.
  if (action == CloseAction::kFree) Fire(on_release);
  return true;
}

void Form::EndModal(int result) {
  modal_ = false;
  modal_result_ = result;
  NotifyChanged();
  Hide();
}

bool Form::PressEnterByUser() {
  Button* button = FindButton(*this, &Button::IsDefault);
  if (button == nullptr) return false;
  button->Click();
  return true;
}

bool Form::PressEscapeByUser() {
  Button* button = FindButton(*this, &Button::IsCancel);
  if (button == nullptr) return false;
  button->Click();
  return true;
}

void Form::ShowingChanged(bool showing) {
  // The form's own show or hide event fires before the container passes the change on.
  Fire(showing ? on_show : on_hide);
  Container::ShowingChanged(showing);
}

}  // namespace vornik
