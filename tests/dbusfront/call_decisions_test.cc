/*
 * Tests CallDecisions, which answers for the user during a bus call. It picks each message box's
 * button from a confirm flag and keeps the first box that stops the call as the error Outcome.
 * Dialogs go to an optional callback or are cancelled, and the caller reads Outcome once the call
 * is done.
 */
#include "dbusfront/call_decisions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codepage.h"
#include "ui/form.h"

namespace vornik {
namespace {

struct BoxCase {
  const char* name;
  MsgButtons buttons;
  bool confirm;
  MsgResult answer;
  // The expected button, and the error name after the bus prefix, or empty when no error is
  // expected.
  const char* error;  // the outcome's error name after the prefix; empty: none
};

class CallDecisionsTest : public ::testing::TestWithParam<BoxCase> {};

// The box text is passed in Ansi form but compared with the UTF-8 literal, so the outcome's
// message is converted back to UTF-8.
TEST_P(CallDecisionsTest, AnswersTheBoxAndKeepsItsTextAsTheCallsError) {
  CallDecisions decisions(GetParam().confirm);
  const MessageBoxSpec box{Ansi("Die Schnittstelle ist\nbelegt. Überschreiben?"), "Port belegt",
                           GetParam().buttons, MsgIcon::kQuestion, 2};
  EXPECT_EQ(decisions.MessageBox(box), GetParam().answer);
  const std::string error = GetParam().error;
  if (error.empty()) {
    EXPECT_FALSE(decisions.Outcome().has_value());
  } else {
    ASSERT_TRUE(decisions.Outcome().has_value());
    EXPECT_EQ(decisions.Outcome()->name, "de.vornik.Vornik1.Error." + error);
    EXPECT_EQ(decisions.Outcome()->message, "Die Schnittstelle ist\nbelegt. Überschreiben?");
  }
}

// Yes/no questions confirm with their positive button and no error; declining picks No, or Cancel
// where the box has one, and records "Question". Boxes without a positive choice record "Refused"
// whatever the flag says.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CallDecisionsTest,
    ::testing::Values(
        BoxCase{"QuestionDeclined", MsgButtons::kYesNo, false, MsgResult::kNo, "Question"},
        BoxCase{"QuestionConfirmed", MsgButtons::kYesNo, true, MsgResult::kYes, ""},
        BoxCase{"ThreeWayDeclinedCancels", MsgButtons::kYesNoCancel, false, MsgResult::kCancel,
                "Question"},
        BoxCase{"OkCancelDeclined", MsgButtons::kOkCancel, false, MsgResult::kCancel, "Question"},
        BoxCase{"OkCancelConfirmed", MsgButtons::kOkCancel, true, MsgResult::kOk, ""},
        BoxCase{"NoticeStopsTheFlow", MsgButtons::kOk, false, MsgResult::kOk, "Refused"},
        BoxCase{"NoticeStopsAConfirmedFlowToo", MsgButtons::kOk, true, MsgResult::kOk, "Refused"},
        BoxCase{"RetryIsNotTriedAgain", MsgButtons::kRetryCancel, true, MsgResult::kCancel,
                "Refused"},
        BoxCase{"AbortRetryIgnoreAborts", MsgButtons::kAbortRetryIgnore, false, MsgResult::kAbort,
                "Refused"}),
    [](const auto& info) { return std::string(info.param.name); });

// Later boxes do not replace the outcome set by the first.
TEST(CallDecisionsTest, TheFirstBoxIsTheError) {
  CallDecisions decisions;
  decisions.MessageBox({"erste", "A", MsgButtons::kOk, MsgIcon::kInformation, 1});
  decisions.MessageBox({"zweite", "B", MsgButtons::kYesNo, MsgIcon::kQuestion, 1});
  ASSERT_TRUE(decisions.Outcome().has_value());
  EXPECT_EQ(decisions.Outcome()->message, "erste");
}

// Without a callback a dialog is cancelled. With one, the callback gets the same Form and its
// result is returned; dialogs set no outcome and OpenUrl reports failure.
TEST(CallDecisionsTest, DialogsAreFilledByTheCallOrCancelled) {
  Form dialog("Dialog");
  CallDecisions cancelling;
  EXPECT_EQ(cancelling.RunModal(dialog), static_cast<int>(MsgResult::kCancel));
  Form* filled = nullptr;
  CallDecisions filling(false, [&](Form& form) {
    filled = &form;
    return static_cast<int>(MsgResult::kOk);
  });
  EXPECT_EQ(filling.RunModal(dialog), static_cast<int>(MsgResult::kOk));
  EXPECT_EQ(filled, &dialog);
  EXPECT_FALSE(filling.Outcome().has_value());
  EXPECT_FALSE(filling.OpenUrl("https://example.org"));
}

}  // namespace
}  // namespace vornik
