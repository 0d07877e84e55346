/*
 * Checks how a Form closes. Close asks on_close_query, then on_close picks a CloseAction, and the
 * form hides, stays or is released. In a modal run, a button's result or Close ends the run only
 * once the handlers agree. The fixture logs each handler call into events_, and tests steer the
 * answers through can_close_ and close_action_. Enter and Escape go to the default and cancel
 * buttons, and size constraints clamp the bounds.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/panel.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

// Modal results are plain ints on the form, so the enum values are converted once here.
constexpr int kOk = static_cast<int>(MsgResult::kOk);
constexpr int kCancel = static_cast<int>(MsgResult::kCancel);

// A dialog with OK (default) and Cancel (cancel) buttons inside a group, as forms are built.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    form_.SetBounds({0, 0, 286, 189});
    form_.Add(group_);
    group_.Add(ok_);
    group_.Add(cancel_);
    ok_.SetDefault(true);
    ok_.SetModalResult(kOk);
    cancel_.SetCancel(true);
    cancel_.SetModalResult(kCancel);
    form_.on_show = [this] { events_.push_back("show"); };
    form_.on_hide = [this] { events_.push_back("hide"); };
    form_.on_close = [this](CloseAction& action) {
      events_.push_back("close");
      action = close_action_;
    };
    form_.on_close_query = [this](bool& can_close) { can_close = can_close_; };
    form_.on_release = [this] { events_.push_back("release"); };
  }

  Form form_;
  Panel group_{"GBSecurity", PanelStyle::kGroupBox};
  Button ok_;
  Button cancel_;
  std::vector<std::string> events_;
  CloseAction close_action_ = CloseAction::kHide;
  bool can_close_ = true;
};

TEST_F(FormTest, ClosingAModelessWindowHidesItUnlessRefusedAndFreeAsksTheOwner) {
  form_.Show();
  can_close_ = false;
  // A refused close runs no on_close at all, so the event list has no close for it.
  form_.Close();
  EXPECT_TRUE(form_.Visible());
  can_close_ = true;
  close_action_ = CloseAction::kNone;
  // With kNone, on_close runs but the form stays visible.
  form_.Close();
  EXPECT_TRUE(form_.Visible());
  close_action_ = CloseAction::kFree;
  form_.Close();
  EXPECT_FALSE(form_.Visible());
  EXPECT_EQ(events_, (std::vector<std::string>{"show", "close", "close", "hide", "release"}));
}

TEST_F(FormTest, AModalRunEndsWithTheButtonsResultOnceTheHandlersAgree) {
  form_.BeginModal();
  EXPECT_TRUE(form_.IsModal());
  EXPECT_TRUE(form_.Visible());
  EXPECT_FALSE(form_.TryEndModal());  // no result yet

  can_close_ = false;
  // Enter clicks the default ok_, whose modal result is kOk. The refused close query then resets
  // the result to 0, and the run goes on.
  EXPECT_TRUE(form_.PressEnterByUser());
  EXPECT_EQ(form_.ModalResult(), kOk);
  EXPECT_FALSE(form_.TryEndModal());
  EXPECT_EQ(form_.ModalResult(), 0);

  can_close_ = true;
  form_.Close();  // the title bar of a modal window cancels it
  EXPECT_EQ(form_.ModalResult(), kCancel);
  EXPECT_TRUE(form_.TryEndModal());
  EXPECT_FALSE(form_.IsModal());
  EXPECT_FALSE(form_.Visible());
  // Only one close event appears, because the refused attempt logged none.
  EXPECT_EQ(events_, (std::vector<std::string>{"show", "close", "hide"}));
}

TEST_F(FormTest, EnterAndEscapeNeedAnEnabledShownButton) {
  int escapes = 0;
  cancel_.on_click = [&] { ++escapes; };
  // The form need not be shown. Escape clicks cancel_ while it is enabled and not hidden, and
  // returns false otherwise.
  EXPECT_TRUE(form_.PressEscapeByUser());
  cancel_.SetEnabled(false);
  EXPECT_FALSE(form_.PressEscapeByUser());
  ok_.Hide();
  EXPECT_FALSE(form_.PressEnterByUser());
  EXPECT_EQ(escapes, 1);
}

TEST_F(FormTest, TheClientSizeStaysWithinTheLimits) {
  // The fields are min width, min height, max width and max height, with 0 meaning no limit. The
  // 286 by 189 form grows to 500 by 400, a view request of height 300 is raised to 400, and a max
  // width of 600 cuts 800 down.
  form_.SetConstraints({500, 400, 0, 0});
  EXPECT_EQ(form_.Bounds(), (Rect{0, 0, 500, 400}));
  form_.SetBoundsFromView({30, 40, 800, 300});
  EXPECT_EQ(form_.Bounds(), (Rect{30, 40, 800, 400}));
  form_.SetConstraints({0, 0, 600, 0});
  EXPECT_EQ(form_.Bounds().width, 600);
}

}  // namespace
}  // namespace vornik
