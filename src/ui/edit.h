#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ui/control.h"

namespace vornik {

// A one-line text field holding an ANSI text. The length limit and read-only state bind the user
// only; the program may set any text.
//
// User-interface thread only.
class Edit : public Control {
 public:
  using Control::Control;

  const std::string& Text() const { return text_; }
  // on_change follows when the text changed.
  void SetText(std::string text);

  // Most characters the user can enter; 0 is no limit.
  std::size_t MaxLength() const { return max_length_; }
  void SetMaxLength(std::size_t max_length);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  // Shown instead of every character (a PIN field); '\0' shows the text.
  char PasswordChar() const { return password_char_; }
  void SetPasswordChar(char password_char);

  // User input: the text as the user edited it, cut to the length limit; nothing while
  // read-only, disabled or hidden. Returns whether the text was taken.
  bool SetTextByUser(std::string text);
  std::function<void()> on_change;

 private:
  std::string text_;
  std::size_t max_length_ = 0;
  bool read_only_ = false;
  char password_char_ = '\0';
};

}  // namespace vornik
