/*
 * Checks shared Control behaviour. Every setter notifies ObserveChanges subscribers once per real
 * change, and subscriptions can be cancelled and can outlive their control. Aligned and anchored
 * children are laid out inside a Form, showing depends on every ancestor, and the form's focus
 * forgets destroyed or foreign controls. Layout is checked through Bounds after each
 * SetBoundsFromView, with Rect given as left, top, width and height.
 */
#include "ui/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/status_bar.h"

namespace vornik {
namespace {

// One parameter: a setter, plus the name gtest appends to the test name.
struct Setter {
  std::string name;
  std::function<void(Control&)> apply;
};

class ControlNotifyTest : public ::testing::TestWithParam<Setter> {};

TEST_P(ControlNotifyTest, ChangingStateNotifiesOnceAndSettingItAgainNotAtAll) {
  Label label;
  int notified = 0;
  // The subscription is held in a variable for the whole test, so both calls are observed.
  const Subscription subscription = label.ObserveChanges([&] { ++notified; });
  GetParam().apply(label);
  EXPECT_EQ(notified, 1);
  // Setting the same value again is no change and must not notify.
  GetParam().apply(label);
  EXPECT_EQ(notified, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Setters, ControlNotifyTest,
    ::testing::Values(Setter{"Caption", [](Control& c) { c.SetCaption("OK"); }},
                      Setter{"Bounds", [](Control& c) { c.SetBounds({8, 8, 75, 25}); }},
                      Setter{"Visible", [](Control& c) { c.SetVisible(false); }},
                      Setter{"Enabled", [](Control& c) { c.SetEnabled(false); }},
                      Setter{"Hint", [](Control& c) { c.SetHint("PIN"); }},
                      Setter{"AccessibleName", [](Control& c) { c.SetSpokenName("PIN"); }},
                      Setter{"Font", [](Control& c) { c.SetFont({0x0000FF, false, true}); }},
                      Setter{"Color", [](Control& c) { c.SetColor(ControlColor::kMenu); }},
                      Setter{"Cursor", [](Control& c) { c.SetCursor(Cursor::kHand); }}),
    [](const auto& info) { return info.param.name; });

// gone is cancelled before the caption changes, so its +100 never happens. kept outlives the
// label, and its count of 1 also shows that destroying the label did not call it.
TEST(ControlTest, CancelledSubscriptionIsNotCalledAndMayOutliveTheControl) {
  Subscription kept;
  int notified = 0;
  {
    Label label;
    kept = label.ObserveChanges([&] { ++notified; });
    Subscription gone = label.ObserveChanges([&] { notified += 100; });
    gone.Cancel();
    label.SetCaption("x");
  }
  EXPECT_EQ(notified, 1);
  kept.Cancel();
}

// The bottom panel of a main window: the status line at the very bottom, a 41-pixel panel above
// it, a page area filling the rest, and a help label that stretches with the window.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.SetBounds({0, 0, 574, 502});
    // The status bar gets only a height and no alignment here. The expected bounds show it placing
    // itself along the bottom edge, 19 pixels high, with the bottom panel stacked above it.
    status_.SetBounds({0, 0, 0, StatusBar::kHeight});
    form_.Add(status_);
    bottom_.SetBounds({0, 0, 574, 41});
    bottom_.SetAlign(Align::kBottom);
    form_.Add(bottom_);
    pages_.SetAlign(Align::kClient);
    form_.Add(pages_);
    help_.SetBounds({104, 2, 453, 35});
    help_.SetAnchors({true, true, true, false});
    bottom_.Add(help_);
    ok_.SetBounds({8, 8, 75, 25});
    bottom_.Add(ok_);
  }

  Form form_;
  StatusBar status_;
  Panel bottom_;
  Panel pages_;
  Label help_;
  Button ok_;
};

TEST_F(LayoutTest, AlignedControlsShareTheClientAreaAndAnchoredOnesFollowTheWindow) {
  // Worked numbers: 502 - 19 = 483 for the status line, 483 - 41 = 442 for the bottom panel, and
  // the client panel fills 0 to 442.
  EXPECT_EQ(status_.Bounds(), (Rect{0, 483, 574, 19}));
  EXPECT_EQ(bottom_.Bounds(), (Rect{0, 442, 574, 41}));
  EXPECT_EQ(pages_.Bounds(), (Rect{0, 0, 574, 442}));

  // The window grows 100 pixels each way. The bottom panel moves to 602 - 19 - 41 = 542. help_
  // keeps its right margin of 574 - 104 - 453 = 17 and grows to 674 - 104 - 17 = 553. ok_, with
  // default anchors, stays put.
  form_.SetBoundsFromView({10, 20, 674, 602});
  EXPECT_EQ(bottom_.Bounds(), (Rect{0, 542, 674, 41}));
  EXPECT_EQ(help_.Bounds(), (Rect{104, 2, 553, 35}));
  EXPECT_EQ(ok_.Bounds(), (Rect{8, 8, 75, 25}));

  // Shrinking and growing again returns to the same place.
  form_.SetBoundsFromView({10, 20, 100, 602});
  // At width 100 the kept margin would give 100 - 104 - 17 < 0, so the width is clamped to 0.
  // Growing back restores 453, so the margin survives the clamp.
  EXPECT_EQ(help_.Bounds().width, 0);
  form_.SetBoundsFromView({10, 20, 574, 502});
  EXPECT_EQ(help_.Bounds(), (Rect{104, 2, 453, 35}));

  // A window too small for its aligned controls keeps their sizes for when it grows again.
  form_.SetBoundsFromView({10, 20, 574, 30});
  // The panel keeps its 41 pixels, and the client panel gets 0 rather than a negative height.
  EXPECT_EQ(bottom_.Bounds().height, 41);
  EXPECT_EQ(pages_.Bounds().height, 0);
  form_.SetBoundsFromView({10, 20, 574, 502});
  EXPECT_EQ(bottom_.Bounds(), (Rect{0, 442, 574, 41}));
  EXPECT_EQ(pages_.Bounds(), (Rect{0, 0, 574, 442}));

  status_.Hide();
  // Hiding the status line frees its 19 pixels, so the panel drops to 502 - 41 = 461.
  EXPECT_EQ(bottom_.Bounds(), (Rect{0, 461, 574, 41}));
  EXPECT_EQ(pages_.Bounds(), (Rect{0, 0, 574, 461}));
}

TEST_F(LayoutTest, ShowingFollowsTheWindowAndAControlLeavesItsContainerWhenDestroyed) {
  // A control shows only while it and all its ancestors are shown. ok_ is visible itself, but its
  // form is not.
  EXPECT_FALSE(ok_.Showing());
  form_.Show();
  EXPECT_TRUE(ok_.Showing());
  bottom_.Hide();
  EXPECT_FALSE(ok_.Showing());

  int children_changes = 0;
  const Subscription subscription = bottom_.ObserveChildren([&] { ++children_changes; });
  {
    Label extra;
    bottom_.Add(extra);
    EXPECT_EQ(extra.Parent(), &bottom_);
  }
  // One change for the Add and one for leaving on destruction. The children are back to help_ and
  // ok_.
  EXPECT_EQ(children_changes, 2);
  EXPECT_EQ(bottom_.Children().size(), 2u);
}

TEST_F(LayoutTest, FocusGoesToAControlOfTheWindowAndIsForgottenWhenItGoes) {
  ok_.SetFocus();
  EXPECT_EQ(form_.ActiveControl(), &ok_);
  {
    Button temporary;
    bottom_.Add(temporary);
    temporary.SetFocus();
    EXPECT_EQ(form_.ActiveControl(), &temporary);
  }
  // Destroying the focused control clears ActiveControl instead of leaving it pointing at a gone
  // control. A control outside the form is refused.
  EXPECT_EQ(form_.ActiveControl(), nullptr);
  Label elsewhere;
  form_.SetActiveControl(&elsewhere);
  EXPECT_EQ(form_.ActiveControl(), nullptr);
}

}  // namespace
}  // namespace vornik
