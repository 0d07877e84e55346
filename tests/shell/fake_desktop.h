#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "shell/desktop.h"

namespace vornik::testing {

// A desktop that records what the program asks of it. Ending the process stops the loop, as the
// end of the process would stop everything.
class FakeDesktop final : public Desktop {
 public:
  explicit FakeDesktop(EventLoop& loop) : loop_(loop) {}

  std::optional<ScreenPoint> CursorPos() override { return cursor; }
  void SetForegroundWindow(Form& window) override { foreground.push_back(&window); }
  void SetApplicationTitle(std::string text) override { title = std::move(text); }
  void SetApplicationIcon(std::string_view image_list, int index) override {
    icon = std::string(image_list) + "#" + std::to_string(index);
  }
  void AddWindow(Form& window) override { windows.push_back(&window); }
  void ExitProcess(int code) override {
    exit_codes.push_back(code);
    loop_.Quit();
  }

  std::optional<ScreenPoint> cursor = ScreenPoint{640, 470};
  std::vector<Form*> foreground;
  std::string title;
  std::string icon;
  std::vector<Form*> windows;
  std::vector<int> exit_codes;

 private:
  EventLoop& loop_;
};

}  // namespace vornik::testing
