#pragma once

#include <functional>
#include <string>

#include "ui/container.h"
#include "ui/tab_sheet.h"

namespace vornik {

// A set of pages with a row of tabs; one page, the active one, shows. Holds its pages without
// owning them. Tab images come from the image list named by Images().
//
// User-interface thread only.
class PageControl : public Container {
 public:
  using Container::Container;

  // Puts `page` at `index` among the pages (at the end when out of range). The first page of a
  // page control without active page becomes active.
  void InsertPage(TabSheet& page, int index);
  void AddPage(TabSheet& page) { InsertPage(page, PageCount()); }
  void RemovePage(TabSheet& page) { Remove(page); }

  int PageCount() const { return static_cast<int>(Children().size()); }
  // The page at `index`, or none.
  TabSheet* Page(int index) const;
  int IndexOf(const TabSheet& page) const;

  TabSheet* ActivePage() const { return active_; }
  int ActivePageIndex() const { return active_ == nullptr ? -1 : IndexOf(*active_); }
  // Activates `page` (no event of the page control itself; the pages' show and hide events
  // fire). Refuses a page of another control or with a hidden tab.
  bool SetActivePage(TabSheet* page);
  bool SetActivePageIndex(int index) { return SetActivePage(Page(index)); }

  const std::string& Images() const { return images_; }
  void SetImages(std::string image_list);

  // User input: the user chose the tab at `index`; on_change follows when the page changed.
  void SelectPageByUser(int index);
  std::function<void()> on_change;

 protected:
  void Realign() override;
  bool ChildShows(const Control& child) const override { return &child == active_; }
  void ChildRemoved(const Control& child, std::size_t index) override;

 private:
  friend class TabSheet;
  void TabVisibilityChanged(TabSheet& page);
  // The first page with a visible tab from `index` on, else the last one before it, else none.
  TabSheet* NearestVisiblePage(int index, const TabSheet* skip) const;
  // Makes `page` (a page of this control with a visible tab, or none) the active page.
  void Activate(TabSheet* page);

  TabSheet* active_ = nullptr;
  std::string images_;
};

}  // namespace vornik
