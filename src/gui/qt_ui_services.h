#pragma once

#include <string>

#include "gui/control_view.h"
#include "ui/ui_services.h"

namespace vornik {

// The Ui services on Qt: message boxes with German button texts, modal runs of a form's view,
// the desktop's beep and URL opener. User-interface thread only, with a QApplication.
class QtUiServices final : public UiServices {
 public:
  // `context` goes to the views of forms run modally (the program's images).
  explicit QtUiServices(ViewContext context = {}) : context_(std::move(context)) {}

  // Both wait in a nested loop while the program's other windows that were there when they began
  // take no input (ModalBlock).
  MsgResult MessageBox(const MessageBoxSpec& box) override;
  // Shows the form's window (its view, or a view made for the run) until the form's modal result
  // ends the run (or the application quits: then the run ends with kCancel unless a result was
  // already set).
  int RunModal(Form& form) override;
  void Beep() override;
  // Only web and mail addresses (http, https, mailto) are handed on.
  bool OpenUrl(const std::string& url) override;

 private:
  ViewContext context_;
};

}  // namespace vornik
