#pragma once

#include <functional>
#include <string>

#include "ui/item_list_control.h"

namespace vornik {

// A framed group of radio buttons, one per item, titled by its Caption(). As in the form toolkit
// the program was designed with, choosing an item by program is a click too: on_click follows
// every change of the chosen item.
//
// User-interface thread only.
class RadioGroup : public ItemListControl {
 public:
  using ItemListControl::ItemListControl;

  void SetItemIndex(int index);

  // User input: the user chose item `index`; nothing while disabled or hidden.
  void SelectByUser(int index);
  std::function<void()> on_click;
};

}  // namespace vornik
