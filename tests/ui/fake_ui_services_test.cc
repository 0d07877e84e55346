/*
 * Answer queues a reply for the first box. Later boxes get their default button, given as the
 * spec's last field: 2 of YesNo gives No, and 1 of YesNoCancel gives Yes. Every box shown is kept
 * in boxes.
 */
#include "ui/fake_ui_services.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(FakeUiServicesTest, AnswersFromTheScriptThenWithTheDefaultButton) {
  FakeUiServices ui;
  ui.Answer(MsgResult::kNo);
  const MessageBoxSpec question{"Beenden?", "Vornik", MsgButtons::kYesNo, MsgIcon::kQuestion, 2};
  EXPECT_EQ(ui.MessageBox(question), MsgResult::kNo);
  EXPECT_EQ(ui.MessageBox(question), MsgResult::kNo);
  EXPECT_EQ(ui.MessageBox({"x", "y", MsgButtons::kYesNoCancel, MsgIcon::kNone, 1}), MsgResult::kYes);
  ASSERT_EQ(ui.boxes.size(), 3u);
  EXPECT_EQ(ui.boxes[0], question);
}

}  // namespace
}  // namespace vornik
