/*
 * Keeps the item texts and the chosen index shared by list-based controls. Every change notifies
 * the view, and an index out of range reads as no item.
 */
#include "ui/item_list_control.h"

namespace vornik {

void ItemListControl::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // The old index could point past the new items, so the choice is cleared before ItemsReplaced
  // and the view see the new list.
  item_index_ = -1;
  ItemsReplaced();
  NotifyChanged();
}

void ItemListControl::AddItem(std::string item) {
  items_.push_back(std::move(item));
  // Appending keeps the chosen index valid, so it is left alone.
  NotifyChanged();
}

const std::string& ItemListControl::ItemText(int index) const {
  // A function-local empty string gives out-of-range lookups a reference that stays valid.
  static const std::string kNone;
  if (index < 0 || index >= static_cast<int>(items_.size())) return kNone;
  return items_[static_cast<std::size_t>(index)];
}

int ItemListControl::IndexOfItem(const std::string& text) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == text) return static_cast<int>(i);
  }
  return -1;
}

bool ItemListControl::ChangeIndex(int index) {
  // With 3 items, both 5 and -7 become -1; when nothing is chosen, that returns false.
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == item_index_) return false;
  item_index_ = index;
  NotifyChanged();
  return true;
}

}  // namespace vornik
