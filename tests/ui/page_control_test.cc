/*
 * Checks PageControl: which page is active, when pages get on_show and on_hide, and that only user
 * selection fires on_change. The fixture adds three pages to a form-owned control, and remote_,
 * added first, starts active. Each page's show and hide is logged by its caption, read when the
 * event fires, so captions set after AddPage still appear in the log.
 */
#include "ui/page_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/form.h"

namespace vornik {
namespace {

class PageControlTest : public ::testing::Test {
 protected:
  PageControlTest() {
    for (TabSheet* page : {&remote_, &local_, &info_}) {
      pages_.AddPage(*page);
      page->on_show = [this, page] { events_.push_back("show " + page->Caption()); };
      page->on_hide = [this, page] { events_.push_back("hide " + page->Caption()); };
    }
    remote_.SetCaption("Fremde Dienste");
    local_.SetCaption("Eigene Dienste");
    info_.SetCaption("Info");
    pages_.on_change = [this] { events_.push_back("change"); };
    form_.Add(pages_);
  }

  Form form_;
  PageControl pages_;
  TabSheet remote_;
  TabSheet local_;
  TabSheet info_;
  std::vector<std::string> events_;
};

TEST_F(PageControlTest, PagesShowWhenActiveInAShownWindowAndOnlyTheUserCausesOnChange) {
  EXPECT_EQ(pages_.ActivePage(), &remote_);
  ASSERT_TRUE(pages_.SetActivePage(&info_));
  EXPECT_TRUE(events_.empty());  // the window is hidden

  form_.Show();
  // Selecting page 1 hides Info, shows the new page, then fires change. Repeating the selection
  // does nothing. The index setter below switches pages without change, and hiding the window
  // hides the active page.
  pages_.SelectPageByUser(1);
  pages_.SelectPageByUser(1);
  pages_.SetActivePageIndex(0);
  form_.Hide();
  EXPECT_EQ(events_, (std::vector<std::string>{"show Info", "hide Info", "show Eigene Dienste", "change",
                                               "hide Eigene Dienste", "show Fremde Dienste",
                                               "hide Fremde Dienste"}));
}

TEST_F(PageControlTest, HidingTheActiveTabOrRemovingThePageActivatesTheNextVisiblePage) {
  local_.SetTabVisible(false);
  // A page whose tab is hidden cannot be activated. Hiding the active page's tab moves activation
  // to the next visible page, here info_.
  EXPECT_FALSE(pages_.SetActivePage(&local_));
  remote_.SetTabVisible(false);
  EXPECT_EQ(pages_.ActivePage(), &info_);

  TabSheet outsider;
  EXPECT_FALSE(pages_.SetActivePage(&outsider));
  {
    TabSheet environment;
    pages_.InsertPage(environment, 0);
    EXPECT_EQ(environment.PageIndex(), 0);
    // Inserting at 0 shifts every later index, moving info_ from 2 to 3.
    EXPECT_EQ(info_.PageIndex(), 3);
    ASSERT_TRUE(pages_.SetActivePage(&environment));
  }
  // environment was active when destroyed. It leaves the control, and the next visible page,
  // info_, becomes active again.
  EXPECT_EQ(pages_.ActivePage(), &info_);
  EXPECT_EQ(pages_.PageCount(), 3);
  pages_.RemovePage(info_);
  // With every remaining tab hidden, removing info_ leaves no active page.
  EXPECT_EQ(pages_.ActivePage(), nullptr);
  EXPECT_EQ(info_.Owner(), nullptr);
}

TEST_F(PageControlTest, PagesTakeTheSizeOfThePageControl) {
  pages_.SetBounds({0, 0, 566, 420});
  EXPECT_EQ(local_.Bounds(), (Rect{0, 0, 566, 420}));
  // A page inserted later fills the page control at once.
  TabSheet later;
  pages_.InsertPage(later, 0);
  EXPECT_EQ(later.Bounds(), (Rect{0, 0, 566, 420}));
}

}  // namespace
}  // namespace vornik
