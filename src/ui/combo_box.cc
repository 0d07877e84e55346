/*
 * Keeps text_ in step with the chosen item through ChangeIndex and ItemText of the item-list base.
 * Program setters only notify; the ByUser methods add the enabled-and-visible guard and fire
 * on_change.
 */
#include "ui/combo_box.h"

namespace vornik {

void ComboBox::SetStyle(Style style) {
  if (style == style_) return;
  style_ = style;
  if (style_ == Style::kDropDownList) text_ = ItemText(ItemIndex());
  NotifyChanged();
}

void ComboBox::SetItemIndex(int index) {
  ChangeIndex(index);
  if (text_ == ItemText(ItemIndex())) return;
  text_ = ItemText(ItemIndex());
  NotifyChanged();
}

void ComboBox::SetText(std::string text) {
  const int index = IndexOfItem(text);
  ChangeIndex(index);
  // A drop-down list cannot show a text that is no item, so an unknown text leaves it empty.
  if (style_ == Style::kDropDownList && index < 0) text.clear();
  if (text == text_) return;
  text_ = std::move(text);
  NotifyChanged();
}

void ComboBox::SelectByUser(int index) {
  if (!TakesInput()) return;
  SetItemIndex(index);
  Fire(on_change);
}

void ComboBox::SetTextByUser(std::string text) {
  if (!TakesInput() || style_ != Style::kDropDown) return;
  SetText(std::move(text));
  Fire(on_change);
}

void ComboBox::ItemsReplaced() {
  if (style_ == Style::kDropDownList) text_.clear();
}

}  // namespace vornik
