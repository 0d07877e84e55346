/*
 * Scripted ui services for tests. Each message box is recorded and shown to on_box first, then
 * answered from the queued answers, or else by its default button. Modal runs are handed to
 * on_modal, and opened addresses are recorded.
 */
#include "ui/fake_ui_services.h"

namespace vornik {

std::vector<MsgResult> ButtonResults(MsgButtons buttons) {
  using enum MsgResult;
  switch (buttons) {
    case MsgButtons::kOk: return {kOk};
    case MsgButtons::kOkCancel: return {kOk, kCancel};
    case MsgButtons::kAbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case MsgButtons::kYesNoCancel: return {kYes, kNo, kCancel};
    case MsgButtons::kYesNo: return {kYes, kNo};
    case MsgButtons::kRetryCancel: return {kRetry, kCancel};
  }
  // Reached only for a value outside the cases above, which the switch falls out of.
  return {kOk};
}

MsgResult FakeUiServices::MessageBox(const MessageBoxSpec& box) {
  boxes.push_back(box);
  if (on_box) on_box(box);
  if (!answers_.empty()) {
    const MsgResult answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  const auto results = ButtonResults(box.buttons);
  // default_button counts from 1: kYesNoCancel with default_button 2 gives index 1 and answers
  // kNo. 0, or a number past the last button, falls back to the first button.
  const auto index = static_cast<std::size_t>(box.default_button - 1);
  return index < results.size() ? results[index] : results.front();
}

int FakeUiServices::RunModal(Form& form) {
  return on_modal ? on_modal(form) : static_cast<int>(MsgResult::kCancel);
}

bool FakeUiServices::OpenUrl(const std::string& url) {
  urls.push_back(url);
  return open_url_result;
}

}  // namespace vornik
