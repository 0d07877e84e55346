/*
 * Holds each control's state; a setter stores a changed value and calls NotifyChanged. Placement
 * goes through PlaceAt, which applies Constrain and, on a size change, lets an aligned control's
 * parent realign and calls Resized. The anchor reference records bounds and parent size so the
 * parent's Realign can move an anchored control later.
 */
#include "ui/control.h"

#include "ui/container.h"
#include "ui/form.h"

namespace vornik {

Control::Control(std::string name) : name_(std::move(name)) {}

Control::~Control() {
  // Leaving the container keeps it from holding a pointer to a destroyed control.
  if (parent_ != nullptr) parent_->Detach(*this);
}

void Control::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  NotifyChanged();
}

void Control::SetBounds(const Rect& bounds) {
  anchor_reference_.bounds = bounds;
  // Program placement restarts the reference; SetBoundsFromView skips this, so anchors keep
  // measuring from the program's bounds.
  TakeAnchorReference();
  PlaceAt(bounds);
}

void Control::SetBoundsFromView(const Rect& bounds) { PlaceAt(bounds); }

void Control::TakeAnchorReference() {
  anchor_reference_.parent_size.reset();
  if (parent_ == nullptr) return;
  const Rect& client = parent_->Bounds();
  // A parent with zero width and height has not been laid out yet; no size is stored, and Realign
  // takes the reference later.
  if (client.width > 0 || client.height > 0) {
    anchor_reference_.parent_size = std::pair(client.width, client.height);
  }
}

void Control::PlaceAt(const Rect& bounds) {
  const Rect placed = Constrain(bounds);
  if (placed == bounds_) return;
  const bool resized = placed.width != bounds_.width || placed.height != bounds_.height;
  bounds_ = placed;
  // Only aligned controls ask for this, because their size decides how the parent stacks its other
  // aligned children.
  if (resized && parent_ != nullptr && align_ != Align::kNone) parent_->Realign();
  if (resized) Resized();
  NotifyChanged();
}

void Control::SetAlign(Align align) {
  if (align == align_) return;
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
  NotifyChanged();
}

void Control::SetAnchors(const Anchors& anchors) {
  if (anchors == anchors_) return;
  anchors_ = anchors;
  anchor_reference_.bounds = bounds_;
  TakeAnchorReference();
  NotifyChanged();
}

bool Control::Showing() const {
  if (!visible_) return false;
  if (parent_ == nullptr) return IsWindow();
  return parent_->ChildShows(*this) && parent_->Showing();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  // Showing is read before the change, so ShowingChanged fires only when the result flips: hiding
  // a control inside a hidden window reports nothing.
  const bool was_showing = Showing();
  visible_ = visible;
  // Realign skips invisible children, so aligned siblings close or open the space this control
  // took.
  if (parent_ != nullptr && align_ != Align::kNone) parent_->Realign();
  NotifyChanged();
  if (Showing() != was_showing) ShowingChanged(!was_showing);
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  NotifyChanged();
}

void Control::SetHint(std::string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  NotifyChanged();
}

void Control::SetAccessibleName(std::string name) {
  if (name == accessible_name_) return;
  accessible_name_ = std::move(name);
  NotifyChanged();
}

void Control::SetFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  NotifyChanged();
}

void Control::SetColor(ControlColor color) {
  if (color == color_) return;
  color_ = color;
  NotifyChanged();
}

void Control::SetCursor(Cursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  NotifyChanged();
}

Form* Control::ParentForm() {
  for (Control* c = this; c != nullptr; c = c->parent_) {
    if (auto* form = dynamic_cast<Form*>(c)) return form;
  }
  return nullptr;
}

void Control::SetFocus() {
  if (Form* form = ParentForm()) form->SetActiveControl(this);
}

}  // namespace vornik
