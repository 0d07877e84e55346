/*
 * Appends items to a context menu and passes a chosen item to its on_click, unless the item is out
 * of range, disabled, hidden or a separator.
 */
#include "ui/popup_menu.h"

namespace vornik {

std::size_t PopupMenu::Add(MenuItem item) {
  items_.push_back(std::move(item));
  return items_.size() - 1;
}

void PopupMenu::ClickItem(std::size_t index) {
  if (index >= items_.size()) return;
  const MenuItem& item = items_[index];
  if (!item.enabled || !item.visible || item.IsSeparator()) return;
  Fire(item.on_click);
}

}  // namespace vornik
