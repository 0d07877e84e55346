#pragma once

#include "gui/control_view.h"
#include "shell/desktop.h"

namespace vornik {

// The desktop on Qt: the cursor, window activation, the application's title and icon, views for
// the windows the program makes at run time, and the immediate end of the process.
// User-interface thread only, with a QApplication.
class QtDesktop final : public Desktop {
 public:
  explicit QtDesktop(ViewContext context) : context_(std::move(context)) {}

  std::optional<ScreenPoint> CursorPos() override;
  void SetForegroundWindow(Form& window) override;
  void SetApplicationTitle(std::string title) override;
  void SetApplicationIcon(std::string_view image_list, int index) override;
  void AddWindow(Form& window) override;
  // Ends without running destructors, as the operating system's end of a process does: the
  // shared names are released by the system, nothing is stored.
  [[noreturn]] void ExitProcess(int code) override;

 private:
  ViewContext context_;
};

}  // namespace vornik
