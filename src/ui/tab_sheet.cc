/*
 * Ties a page to its page control, which is its parent when that parent is a PageControl. Index
 * lookups and tab-visibility changes go through that owner. A change in showing fires on_show or
 * on_hide before the Container base handles it.
 */
#include "ui/tab_sheet.h"

#include "ui/page_control.h"

namespace vornik {

PageControl* TabSheet::Owner() const { return dynamic_cast<PageControl*>(Parent()); }

int TabSheet::PageIndex() const {
  const PageControl* owner = Owner();
  // A page with no PageControl parent reports -1.
  return owner == nullptr ? -1 : owner->IndexOf(*this);
}

void TabSheet::SetImageIndex(int index) {
  if (index == image_index_) return;
  image_index_ = index;
  NotifyChanged();
}

void TabSheet::SetTabVisible(bool visible) {
  if (visible == tab_visible_) return;
  tab_visible_ = visible;
  NotifyChanged();
  // The owner is told after the page's own notification, so it already sees the new tab_visible_.
  if (PageControl* owner = Owner()) owner->TabVisibilityChanged(*this);
}

void TabSheet::ShowingChanged(bool showing) {
  Fire(showing ? on_show : on_hide);
  Container::ShowingChanged(showing);
}

}  // namespace vornik
