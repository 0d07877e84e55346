/*
 * Program and user choices both go through ChangeIndex, so on_click fires only when the choice
 * really changed.
 */
#include "ui/radio_group.h"

namespace vornik {

void RadioGroup::SetItemIndex(int index) {
  if (ChangeIndex(index)) Fire(on_click);
}

void RadioGroup::SelectByUser(int index) {
  if (!Enabled() || !Visible()) return;
  SetItemIndex(index);
}

}  // namespace vornik
