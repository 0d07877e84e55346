#pragma once

#include <functional>
#include <string>

#include "ui/container.h"

namespace vornik {

class PageControl;

// One page of a page control: its controls, its tab's caption and image. It is placed with
// PageControl::InsertPage and leaves its page control when destroyed.
//
// User-interface thread only.
class TabSheet : public Container {
 public:
  using Container::Container;

  using Container::Add;
  using Container::Insert;
  using Container::Remove;

  // The page control holding this page, or none.
  PageControl* Owner() const;
  // Position among the pages of its page control, or -1.
  int PageIndex() const;

  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);

  // A page whose tab is hidden cannot be the active page; hiding the active page's tab activates
  // another page.
  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool visible);

  // The page starts or stops showing: it became or left the active page of a showing page
  // control, or its window was shown or hidden while it was the active page.
  std::function<void()> on_show;
  std::function<void()> on_hide;

 protected:
  void ShowingChanged(bool showing) override;

 private:
  friend class PageControl;
  int image_index_ = -1;
  bool tab_visible_ = true;
};

}  // namespace vornik
