#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ui/signal.h"

namespace vornik {

struct MenuItem {
  std::string caption;  // ANSI; "-" is a separator line
  bool enabled = true;
  bool visible = true;
  std::function<void()> on_click;

  bool IsSeparator() const { return caption == "-"; }
};

// A context menu. Its view reads the items each time it opens, right after on_popup, so the
// program may rebuild them there.
//
// User-interface thread only.
class PopupMenu {
 public:
  explicit PopupMenu(std::string name = {}) : name_(std::move(name)) {}
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  const std::string& Name() const { return name_; }

  std::vector<MenuItem>& Items() { return items_; }
  const std::vector<MenuItem>& Items() const { return items_; }
  // Returns the new item's index.
  std::size_t Add(MenuItem item);
  void Clear() { items_.clear(); }

  // Asks the view to open the menu at this screen position.
  void Popup(int x, int y) const { popup_requests_.Emit(x, y); }
  [[nodiscard]] Subscription ObservePopupRequests(std::function<void(int x, int y)> slot) {
    return popup_requests_.Connect(std::move(slot));
  }

  // User input: the menu is about to open (calls on_popup).
  void OpenByUser() { Fire(on_popup); }
  // User input: the user chose item `index`; nothing for a disabled, hidden or separator item.
  void ClickItem(std::size_t index);

  std::function<void()> on_popup;

 private:
  std::string name_;
  std::vector<MenuItem> items_;
  Signal<int, int> popup_requests_;
};

}  // namespace vornik
