#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornik {

class Form;

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// What the main window asks of the desktop and of the process beyond message boxes: the cursor,
// the foreground window, the application's title and icon, and the immediate end of the process.
// User-interface thread only.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The mouse position on the screen; empty when it cannot be read.
  virtual std::optional<ScreenPoint> CursorPos() = 0;
  // Makes `window` the window that takes the user's input.
  virtual void SetForegroundWindow(Form& window) = 0;
  virtual void SetApplicationTitle(std::string title) = 0;
  // The icon of the application's windows: image `index` of the image list `image_list`.
  virtual void SetApplicationIcon(std::string_view image_list, int index) = 0;

  // A window the program made at run time and shows without blocking (a notification box): the
  // desktop gives it a view for as long as the window exists.
  virtual void AddWindow(Form& window) = 0;

  // Ends the process at once with `code`, without running any further step of the program. Only
  // a test's desktop returns; the caller then returns too and does nothing more.
  virtual void ExitProcess(int code) = 0;
};

}  // namespace vornik
