#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "ui/control.h"

namespace vornik {

// A control that places other controls in its client area (a window, a page, a panel) and keeps
// the aligned and anchored ones in place when its size changes. It does not own its children.
//
// User-interface thread only.
class Container : public Control {
 public:
  using Control::Control;
  ~Container() override;

  const std::vector<Control*>& Children() const { return children_; }

  // Called after a child was added or removed.
  [[nodiscard]] Subscription ObserveChildren(std::function<void()> slot) {
    return children_changed_.Connect(std::move(slot));
  }

 protected:
  // Places `child` at `index` among the children (at the end when out of range), taking it out of
  // the container it was in.
  void Insert(Control& child, std::size_t index);
  void Add(Control& child) { Insert(child, children_.size()); }
  void Remove(Control& child);

  // Lays out the aligned and anchored children for the current client size.
  virtual void Realign();
  // Whether a child shows while this container shows (a page control shows only its active page).
  virtual bool ChildShows(const Control& /*child*/) const { return true; }
  // After `child` left from position `index`, before views hear of it. `child` may be in its
  // destructor: only its address is good.
  virtual void ChildRemoved(const Control& /*child*/, std::size_t /*index*/) {}
  // Lets a derived container place a child without moving the child's anchor reference.
  static void Place(Control& child, const Rect& bounds) { child.PlaceAt(bounds); }

  void Resized() override { Realign(); }
  void ShowingChanged(bool showing) override;

 private:
  friend class Control;
  // Takes `child` out without show or hide events (it is being destroyed or moved).
  void Detach(Control& child);

  std::vector<Control*> children_;
  bool realigning_ = false;
  Signal<> children_changed_;
};

}  // namespace vornik
