#include "dbusfront/front_ui.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(outer.boxes.size(), 2u);
  EXPECT_EQ(inner.boxes.size(), 1u);
  EXPECT_EQ(inner.beeps, 1);
  EXPECT_EQ(window.boxes.size(), 1u);
}

}  // namespace
}  // namespace vornik
