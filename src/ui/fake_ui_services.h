#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/ui_services.h"

namespace vornik {

// Ui services for tests: records every box, beep and address, and answers boxes from a script.
// An unscripted box is answered with its default button.
class FakeUiServices final : public UiServices {
 public:
  MsgResult MessageBox(const MessageBoxSpec& box) override;
  int RunModal(Form& form) override;
  void Beep() override { ++beeps; }
  bool OpenUrl(const std::string& url) override;

  // The answers of the next boxes, in order.
  void Answer(MsgResult result) { answers_.push_back(result); }
  // Called for each box as it is shown, before the answer: a test can act from inside a box,
  // as a user would while the box's own message loop runs.
  std::function<void(const MessageBoxSpec&)> on_box;
  // Plays the user of a modal form; without it every form ends with kCancel.
  std::function<int(Form&)> on_modal;

  std::vector<MessageBoxSpec> boxes;
  std::vector<std::string> urls;
  int beeps = 0;
  bool open_url_result = true;

 private:
  std::deque<MsgResult> answers_;
};

// The results of a box's buttons in their order.
std::vector<MsgResult> ButtonResults(MsgButtons buttons);

}  // namespace vornik
