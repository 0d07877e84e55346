#include "dbusfront/log_ui_services.h"

#include <algorithm>
#include <cstddef>

#include "platform/codepage.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// Line breaks and tabs become blanks, so that one box is one line of the journal.
std::string OneLine(std::string_view ansi) {
  std::string text = Cp1252ToUtf8(ansi);
  std::ranges::replace_if(text, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return text;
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
