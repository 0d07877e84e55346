#include "dbusfront/log_ui_services.h"

#include <cstddef>

#include "platform/codepage.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// Line breaks, tabs and every other control character become blanks: one box is one line of the
// journal, and a device's name in a box cannot move a terminal's cursor or retitle its window.
std::string OneLine(std::string_view ansi) {
  const std::string text = Cp1252ToUtf8(ansi);
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F || c1) {
      line += ' ';
      if (c1) ++i;
    } else {
      line += text[i];
    }
  }
  return line;
}

}  // namespace

std::string BoxLogLine(const MessageBoxSpec& box) {
  return "vornik: " + OneLine(box.caption) + ": " + OneLine(box.text);
}

MsgResult LogUiServices::MessageBox(const MessageBoxSpec& box) {
  std::fprintf(out_, "%s\n", BoxLogLine(box).c_str());
  std::fflush(out_);
  const auto results = ButtonResults(box.buttons);
  const auto index = static_cast<std::size_t>(box.default_button - 1);
  return index < results.size() ? results[index] : results.front();
}

int LogUiServices::RunModal(Form& /*form*/) { return static_cast<int>(MsgResult::kCancel); }

bool LogUiServices::OpenUrl(const std::string& url) {
  std::fprintf(out_, "vornik: %s\n", Cp1252ToUtf8(url).c_str());
  std::fflush(out_);
  return false;
}

}  // namespace vornik
