/*
 * Tracks which page is active, and moves that choice to the nearest page with a visible tab when
 * the active page is removed or its tab hidden. The old and new pages get hide and show only while
 * the control itself shows. Realign sizes every page to fill the control, and each insert
 * realigns.
 */
#include "ui/page_control.h"

#include <algorithm>

namespace vornik {

void PageControl::InsertPage(TabSheet& page, int index) {
  // A negative index appends the page.
  Insert(page, index < 0 ? Children().size() : static_cast<std::size_t>(index));
  // A page added to a page control that has its size already fills it at once.
  Realign();
  // Only the first page with a visible tab becomes active by itself; later inserts leave the
  // active page as it is.
  if (active_ == nullptr && page.TabVisible()) Activate(&page);
}

TabSheet* PageControl::Page(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return static_cast<TabSheet*>(Children()[static_cast<std::size_t>(index)]);
}

int PageControl::IndexOf(const TabSheet& page) const {
  for (int i = 0; i < PageCount(); ++i) {
    if (Page(i) == &page) return i;
  }
  return -1;
}

bool PageControl::SetActivePage(TabSheet* page) {
  // Null passes the check and clears the active page.
  if (page != nullptr && (page->Parent() != this || !page->TabVisible())) return false;
  Activate(page);
  return true;
}

void PageControl::Activate(TabSheet* page) {
  if (page == active_) return;
  TabSheet* old = active_;
  const bool showing = Showing();
  active_ = page;
  NotifyChanged();
  // While the control does not show, only the active page changes; no page gets a show or hide
  // event.
  if (!showing) return;
  // A page hidden by its own Visible flag never showed, so it gets no hide event.
  if (old != nullptr && old->Visible()) old->ShowingChanged(false);
  if (page != nullptr && page->Visible()) page->ShowingChanged(true);
}

void PageControl::SetImages(std::string image_list) {
  if (image_list == images_) return;
  images_ = std::move(image_list);
  NotifyChanged();
}

void PageControl::SelectPageByUser(int index) {
  TabSheet* page = Page(index);
  // Choosing the tab already active, or a page whose tab is hidden, fires no on_change.
  if (page == nullptr || page == active_ || !SetActivePage(page)) return;
  Fire(on_change);
}

void PageControl::Realign() {
  for (int i = 0; i < PageCount(); ++i) Place(*Page(i), {0, 0, Bounds().width, Bounds().height});
}

void PageControl::ChildRemoved(const Control& child, std::size_t index) {
  if (&child != active_) return;
  // The page is gone: no hide event for it.
  active_ = nullptr;
  // index is where the removed page sat, so the page that moved into that slot is tried first:
  // removing B from A,B,C picks C, or A if C's tab is hidden.
  Activate(NearestVisiblePage(static_cast<int>(index), nullptr));
  NotifyChanged();
}

void PageControl::TabVisibilityChanged(TabSheet& page) {
  if (page.TabVisible() || &page != active_) return;
  // The hidden page is still in the list, so it is skipped: hiding C's tab in A,B,C starts past
  // the end, then searches backward and picks B.
  Activate(NearestVisiblePage(IndexOf(page) + 1, &page));
}

TabSheet* PageControl::NearestVisiblePage(int index, const TabSheet* skip) const {
  for (int i = index; i < PageCount(); ++i) {
    if (Page(i) != skip && Page(i)->TabVisible()) return Page(i);
  }
  // min keeps the backward search in range when index is past the last page.
  for (int i = std::min(index, PageCount()) - 1; i >= 0; --i) {
    if (Page(i) != skip && Page(i)->TabVisible()) return Page(i);
  }
  return nullptr;
}

}  // namespace vornik
