#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/signal.h"

namespace vornik {

class Container;
class Form;

// Position and size in pixels; left and top are relative to the parent's client area (for a
// window: the screen position of its frame, with width and height of its client area).
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// How a control follows its parent's client area: aligned controls are stacked along the edges
// in the order top, bottom, left, right, in the order they were added; a client-aligned control
// takes what is left.
enum class Align { kNone, kTop, kBottom, kLeft, kRight, kClient };

// The parent's edges an unaligned control keeps its distance to when the parent is resized. With
// both edges of a direction it stretches; with neither it stays centred.
struct Anchors {
  bool left = true;
  bool top = true;
  bool right = false;
  bool bottom = false;
  bool operator==(const Anchors&) const = default;
};

struct Font {
  std::optional<std::uint32_t> color;  // 0xRRGGBB; none: the desktop's text colour
  bool bold = false;
  bool underline = false;
  bool operator==(const Font&) const = default;
};

// Background: the desktop's default for the kind of control, or the colour of menus (used for
// read-only fields that only show a value).
enum class ControlColor { kDefault, kMenu };
enum class Cursor { kDefault, kHand };

// The state every control has, and the notification of its view. A control lives in at most one
// container, which does not own it: a control is usually a member of the form or page object that
// places it, and leaves its container when it is destroyed.
//
// Setters notify the view only when the value changes. Event handlers (the `on_…` members of the
// derived models) are called last in an input method, through a copy: a handler may destroy the
// form the control belongs to, as long as nothing touches the control afterwards.
//
// User-interface thread only.
class Control {
 public:
  explicit Control(std::string name = {});
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  // The name the program gives the control; views use it as the widget's object name.
  const std::string& Name() const { return name_; }

  // The control's ANSI caption (button, check box, label, group, page, window title).
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  const Rect& Bounds() const { return bounds_; }
  // Places the control as the program wants it; its anchors measure from here.
  void SetBounds(const Rect& bounds);
  // Takes the bounds the toolkit gave the control (a window resized by the user, a page sized by
  // its page control). The anchors keep their reference.
  void SetBoundsFromView(const Rect& bounds);

  Align GetAlign() const { return align_; }
  void SetAlign(Align align);
  const Anchors& GetAnchors() const { return anchors_; }
  void SetAnchors(const Anchors& anchors);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and through every parent up to a visible window (a page only while active).
  bool Showing() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);
  // The ANSI name a screen reader speaks for a control whose caption does not name it (a field
  // named by the label beside it); empty: the caption.
  const std::string& AccessibleName() const { return accessible_name_; }
  void SetAccessibleName(std::string name);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);
  ControlColor GetColor() const { return color_; }
  void SetColor(ControlColor color);
  Cursor GetCursor() const { return cursor_; }
  void SetCursor(Cursor cursor);

  Container* Parent() const { return parent_; }
  // The window the control is placed in (itself for a window), or none.
  Form* ParentForm();
  // Makes this the active control of its window.
  void SetFocus();

  // Called after every change of the state above or of a derived model's state.
  [[nodiscard]] Subscription ObserveChanges(std::function<void()> slot) {
    return changed_.Connect(std::move(slot));
  }

 protected:
  void NotifyChanged() const { changed_.Emit(); }
  // Showing() changed because of this control or one of its parents.
  virtual void ShowingChanged(bool /*showing*/) {}
  // Width or height changed.
  virtual void Resized() {}
  // Top-level windows show without a parent.
  virtual bool IsWindow() const { return false; }
  // A window keeps its size within its limits.
  virtual Rect Constrain(const Rect& bounds) const { return bounds; }

 private:
  friend class Container;
  struct AnchorReference {
    Rect bounds;
    std::optional<std::pair<int, int>> parent_size;  // none while the parent has no size yet
  };

  void PlaceAt(const Rect& bounds);
  void TakeAnchorReference();

  std::string name_;
  std::string caption_;
  std::string hint_;
  std::string accessible_name_;
  Rect bounds_;
  Align align_ = Align::kNone;
  Anchors anchors_;
  Font font_;
  ControlColor color_ = ControlColor::kDefault;
  Cursor cursor_ = Cursor::kDefault;
  bool visible_ = true;
  bool enabled_ = true;
  Container* parent_ = nullptr;
  AnchorReference anchor_reference_;
  Signal<> changed_;
};

}  // namespace vornik
