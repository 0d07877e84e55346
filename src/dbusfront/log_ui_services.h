#pragma once

#include <cstdio>
#include <string>

#include "ui/ui_services.h"

namespace vornik {

// The Ui services of the program without a display: a box becomes one line
// "vornik: CAPTION: TEXT" (UTF-8, line breaks as blanks) on `out`, answered with its default
// button; a dialog only a window could fill counts as cancelled. Under systemd the lines reach
// the journal. User-interface thread only; `out` outlives the object.
class LogUiServices final : public UiServices {
 public:
  explicit LogUiServices(std::FILE* out) : out_(out) {}

  MsgResult MessageBox(const MessageBoxSpec& box) override;
  int RunModal(Form& form) override;
  void Beep() override {}
  bool OpenUrl(const std::string& url) override;

 private:
  std::FILE* out_;
};

// The log line of a box, without its line break.
std::string BoxLogLine(const MessageBoxSpec& box);

}  // namespace vornik
