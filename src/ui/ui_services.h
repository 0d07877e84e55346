#pragma once

#include <string>

namespace vornik {

class Form;

// Button sets, icons and answers of a message box, with the values of Windows' MessageBox.
enum class MsgButtons { kOk = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4, kRetryCancel = 5 };
enum class MsgIcon { kNone = 0, kError = 0x10, kQuestion = 0x20, kWarning = 0x30, kInformation = 0x40 };
enum class MsgResult { kNone = 0, kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

// One message box. Texts are the program's ANSI (Windows-1252) texts. `default_button` is the
// 1-based position of the focused button.
struct MessageBoxSpec {
  std::string text;
  std::string caption;
  MsgButtons buttons = MsgButtons::kOk;
  MsgIcon icon = MsgIcon::kNone;
  int default_button = 1;

  bool operator==(const MessageBoxSpec&) const = default;
};

// What the program asks of the desktop. Only on the user-interface thread.
class UiServices {
 public:
  virtual ~UiServices() = default;
  // Shows the box modally and returns the pressed button; closing it counts as kCancel where
  // there is a Cancel button, else as the only or the last button.
  virtual MsgResult MessageBox(const MessageBoxSpec& box) = 0;
  // Runs `form` modally and returns its modal result (a MsgResult value or a form's own).
  virtual int RunModal(Form& form) = 0;
  virtual void Beep() = 0;
  // Hands the address to the desktop's opener; false when nothing took it.
  virtual bool OpenUrl(const std::string& url) = 0;
};

}  // namespace vornik
