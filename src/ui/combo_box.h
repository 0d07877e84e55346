#pragma once

#include <functional>
#include <string>

#include "ui/item_list_control.h"

namespace vornik {

// A drop-down list (choose an item) or drop-down box (choose an item or type a text). on_change
// follows user input only, as in the form toolkit the program was designed with.
//
// User-interface thread only.
class ComboBox : public ItemListControl {
 public:
  enum class Style { kDropDown, kDropDownList };

  explicit ComboBox(std::string name = {}, Style style = Style::kDropDownList)
      : ItemListControl(std::move(name)), style_(style) {}

  Style GetStyle() const { return style_; }
  void SetStyle(Style style);

  // Choosing an item shows its text; choosing none empties the text.
  void SetItemIndex(int index);
  // The shown text: the chosen item's, or what was typed into a drop-down box.
  const std::string& Text() const { return text_; }
  // Chooses the item with this text; a drop-down box also takes a text that is no item.
  void SetText(std::string text);

  // User input; nothing while disabled or hidden. Both call on_change.
  void SelectByUser(int index);
  // Typing into a drop-down box (a drop-down list takes no typed text): the item with this text
  // becomes the chosen one, or none.
  void SetTextByUser(std::string text);
  std::function<void()> on_change;

 protected:
  void ItemsReplaced() override;

 private:
  bool TakesInput() const { return Enabled() && Visible(); }

  Style style_;
  std::string text_;
};

}  // namespace vornik
