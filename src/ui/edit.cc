/*
 * Setters of a one-line text field that skip an unchanged value and otherwise notify the view;
 * user input is clipped and then goes through SetText, so on_change fires for program and user
 * edits alike.
 */
#include "ui/edit.h"

namespace vornik {

void Edit::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  NotifyChanged();
  Fire(on_change);
}

void Edit::SetMaxLength(std::size_t max_length) {
  if (max_length == max_length_) return;
  max_length_ = max_length;
  NotifyChanged();
}

void Edit::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  NotifyChanged();
}

void Edit::SetPasswordChar(char password_char) {
  if (password_char == password_char_) return;
  password_char_ = password_char;
  NotifyChanged();
}

bool Edit::SetTextByUser(std::string text) {
  if (read_only_ || !Enabled() || !Visible()) return false;
  // 0 means no limit; with a limit of 4, "abcdef" is cut to "abcd", and if that equals the current
  // text SetText fires nothing.
  if (max_length_ != 0 && text.size() > max_length_) text.resize(max_length_);
  SetText(std::move(text));
  return true;
}

}  // namespace vornik
