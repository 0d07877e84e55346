/*
 * Tests FrontUi, which sends boxes and beeps to the front end of the innermost open Scope and to
 * the standing window front end when no scope is open. StandingBusy is true while the standing
 * front end shows a box.
 */
#include "dbusfront/front_ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/fake_ui_services.h"
#include "ui/form.h"

namespace vornik {
namespace {

TEST(FrontUiTest, TheInnermostDecidingFrontEndAnswersAndTheStandingOneAfterwards) {
  FakeUiServices window;
  FakeUiServices outer;
  FakeUiServices inner;
  FrontUi ui(window);
  const MessageBoxSpec box{"Text", "Titel", MsgButtons::kOk, MsgIcon::kInformation, 1};
  {
    const FrontUi::Scope outer_scope(ui, outer);
    ui.MessageBox(box);
    {
      const FrontUi::Scope inner_scope(ui, inner);
      ui.MessageBox(box);
      ui.Beep();
    }
    ui.MessageBox(box);
  }
  ui.MessageBox(box);
  // The outer front end got the boxes before and after the inner scope, the inner one got one box
  // and the beep, and the window got only the last box.
  EXPECT_EQ(outer.boxes.size(), 2u);
  EXPECT_EQ(inner.boxes.size(), 1u);
  EXPECT_EQ(inner.beeps, 1);
  EXPECT_EQ(window.boxes.size(), 1u);
}

TEST(FrontUiTest, IsBusyWhileTheStandingFrontEndShowsABoxOrADialog) {
  FakeUiServices window;
  FrontUi ui(window);
  std::vector<bool> busy_inside;
  window.on_box = [&](const MessageBoxSpec&) { busy_inside.push_back(ui.StandingBusy()); };
  EXPECT_FALSE(ui.StandingBusy());
  ui.MessageBox({"Text", "Titel", MsgButtons::kOk, MsgIcon::kInformation, 1});
  EXPECT_FALSE(ui.StandingBusy());
  FakeUiServices deciding;
  deciding.on_box = [&](const MessageBoxSpec&) { busy_inside.push_back(ui.StandingBusy()); };
  {
    const FrontUi::Scope scope(ui, deciding);
    ui.MessageBox({"Text", "Titel", MsgButtons::kOk, MsgIcon::kInformation, 1});
  }
  // The window's box saw busy true, and the scoped front end's box saw false.
  EXPECT_EQ(busy_inside, (std::vector<bool>{true, false}))
      << "only the standing front end's boxes wait in a loop of their own";
}

}  // namespace
}  // namespace vornik
