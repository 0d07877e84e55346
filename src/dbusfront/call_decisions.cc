/*
 * Answers a flow's boxes for one bus call without showing them: questions get yes or no from
 * confirm_, each stopping or declined box may set outcome_, and dialogs go to the filler.
 */
#include "dbusfront/call_decisions.h"

#include <utility>

namespace vornik {

CallDecisions::CallDecisions(bool confirm, DialogFiller fill_dialog)
    : confirm_(confirm), fill_dialog_(std::move(fill_dialog)) {}

MsgResult CallDecisions::MessageBox(const MessageBoxSpec& box) {
  switch (box.buttons) {
    case MsgButtons::kYesNo:
    case MsgButtons::kYesNoCancel:
      if (confirm_) return MsgResult::kYes;
      // Only the first declined or stopping box sets the error; later boxes leave it.
      if (!outcome_) outcome_ = Question(box.text);
      // A three-way question is cancelled rather than answered no.
      return box.buttons == MsgButtons::kYesNo ? MsgResult::kNo : MsgResult::kCancel;
    case MsgButtons::kOkCancel:
      if (confirm_) return MsgResult::kOk;
      if (!outcome_) outcome_ = Question(box.text);
      return MsgResult::kCancel;
    case MsgButtons::kRetryCancel:
    case MsgButtons::kAbortRetryIgnore:
      // Trying again would ask the same at once: the call gives up with the box's text.
      if (!outcome_) outcome_ = Refused(box.text);
      // e.g. Abort/Retry/Ignore returns kAbort, so the flow stops instead of retrying.
      return box.buttons == MsgButtons::kRetryCancel ? MsgResult::kCancel : MsgResult::kAbort;
    case MsgButtons::kOk:
      break;
  }
  // An OK-only box ends here and counts as the flow's stop, with its text as the Refused error.
  if (!outcome_) outcome_ = Refused(box.text);
  return MsgResult::kOk;
}

int CallDecisions::RunModal(Form& form) {
  if (fill_dialog_) return fill_dialog_(form);
  // Without a filler every dialog is cancelled.
  return static_cast<int>(MsgResult::kCancel);
}

}  // namespace vornik
