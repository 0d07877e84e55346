#pragma once

#include <string>
#include <vector>

#include "ui/control.h"

namespace vornik {

// The list of ANSI item texts and the chosen item that combo boxes and radio groups share.
//
// User-interface thread only.
class ItemListControl : public Control {
 public:
  using Control::Control;

  const std::vector<std::string>& Items() const { return items_; }
  // Replacing or clearing the items chooses none.
  void SetItems(std::vector<std::string> items);
  void AddItem(std::string item);
  void ClearItems() { SetItems({}); }

  // The chosen item, or -1 for none.
  int ItemIndex() const { return item_index_; }
  // The text of item `index`, or empty.
  const std::string& ItemText(int index) const;
  // The index of the first item equal to `text`, or -1.
  int IndexOfItem(const std::string& text) const;

 protected:
  // Chooses `index` (-1 for none; out of range counts as none); true when the choice changed.
  // Notifies the view.
  bool ChangeIndex(int index);
  // After the items were replaced, before the view hears of it.
  virtual void ItemsReplaced() {}

 private:
  std::vector<std::string> items_;
  int item_index_ = -1;
};

}  // namespace vornik
