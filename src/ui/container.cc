/*
 * Keeps the child list and each child's parent_ pointer in step, and lays the children out. Insert
 * and Detach reset or clear links, realign when an aligned child arrives or leaves, and emit
 * children_changed_. Realign stacks aligned children along a shrinking client rectangle, then
 * moves unaligned children from the bounds and parent size stored in their anchor reference.
 */
#include "ui/container.h"

#include <algorithm>

namespace vornik {
namespace {

// Start and length of an anchored control along one direction after its parent grew by `delta`.
std::pair<int, int> Follow(int start, int length, bool near_edge, bool far_edge, int delta) {
  // With both edges the length stretches, clamped at zero; the far edge alone moves; the near edge
  // alone stays. With neither the control shifts by half: start 100 and delta 30 give 115, and
  // integer division drops the odd pixel.
  if (near_edge && far_edge) return {start, std::max(0, length + delta)};
  if (far_edge) return {start + delta, length};
  if (near_edge) return {start, length};
  return {start + delta / 2, length};
}

}  // namespace

Container::~Container() {
  // Clearing the back pointers stops a child that outlives the container from detaching from it in
  // the child's destructor.
  for (Control* child : children_) child->parent_ = nullptr;
}

void Container::Insert(Control& child, std::size_t index) {
  // Compared again at the end, so a move between containers reports only a real change of Showing.
  const bool was_showing = child.Showing();
  if (child.parent_ != nullptr) child.parent_->Detach(child);
  child.parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())),
                   &child);
  child.anchor_reference_.bounds = child.bounds_;
  child.TakeAnchorReference();
  if (child.align_ != Align::kNone) Realign();
  children_changed_.Emit();
  if (child.Showing() != was_showing) child.ShowingChanged(!was_showing);
}

void Container::Remove(Control& child) {
  if (child.parent_ != this) return;
  const bool was_showing = child.Showing();
  Detach(child);
  if (was_showing) child.ShowingChanged(false);
}

void Container::Detach(Control& child) {
  const auto it = std::find(children_.begin(), children_.end(), &child);
  if (it == children_.end()) return;
  const auto index = static_cast<std::size_t>(it - children_.begin());
  children_.erase(it);
  child.parent_ = nullptr;
  ChildRemoved(child, index);
  if (child.align_ != Align::kNone) Realign();
  children_changed_.Emit();
}

void Container::Realign() {
  // PlaceAt of a resized aligned child calls Realign on this parent again; the flag stops that
  // re-entry.
  if (realigning_) return;
  realigning_ = true;
  Rect client{0, 0, Bounds().width, Bounds().height};
  // Each pass handles one alignment in this order. Example: client 200 high, top child 30 high: it
  // is placed at 0 with height 30, and the client becomes top 30, height 170.
  for (const Align align : {Align::kTop, Align::kBottom, Align::kLeft, Align::kRight, Align::kClient}) {
    for (Control* child : children_) {
      if (!child->visible_ || child->align_ != align) continue;
      const Rect& own = child->bounds_;
      Rect placed = client;
      // An aligned child keeps its own height (or width) even when the parent is too small for
      // it, so that it has its designed size back once the parent grows.
      switch (align) {
        case Align::kTop:
          placed.height = own.height;
          client.top += own.height;
          client.height = std::max(0, client.height - own.height);
          break;
        case Align::kBottom:
          placed.height = own.height;
          placed.top = client.top + client.height - own.height;
          client.height = std::max(0, client.height - own.height);
          break;
        case Align::kLeft:
          placed.width = own.width;
          client.left += own.width;
          client.width = std::max(0, client.width - own.width);
          break;
        case Align::kRight:
          placed.width = own.width;
          placed.left = client.left + client.width - own.width;
          client.width = std::max(0, client.width - own.width);
          break;
        case Align::kClient:
        case Align::kNone:
          break;
      }
      child->PlaceAt(placed);
    }
  }
  for (Control* child : children_) {
    if (child->align_ != Align::kNone) continue;
    Control::AnchorReference& reference = child->anchor_reference_;
    // A parent that had no size when the reference was taken: the current size becomes the
    // reference and the child stays.
    if (!reference.parent_size) {
      child->TakeAnchorReference();
      continue;
    }
    const Anchors& anchors = child->anchors_;
    const Rect& from = reference.bounds;
    const auto [left, width] = Follow(from.left, from.width, anchors.left, anchors.right,
                                      Bounds().width - reference.parent_size->first);
    const auto [top, height] = Follow(from.top, from.height, anchors.top, anchors.bottom,
                                      Bounds().height - reference.parent_size->second);
    child->PlaceAt({left, top, width, height});
  }
  realigning_ = false;
}

void Container::ShowingChanged(bool showing) {
  // The loop runs over a copy, since a handler may add or remove children.
  for (Control* child : std::vector<Control*>(children_)) {
    if (child->visible_ && ChildShows(*child)) child->ShowingChanged(showing);
  }
}

}  // namespace vornik
