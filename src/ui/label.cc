/*
 * Label setters skip unchanged values and notify the view; a click reaches on_click only while the
 * label is enabled and visible.
 */
#include "ui/label.h"

namespace vornik {

void Label::SetAutoSize(bool auto_size) {
  if (auto_size == auto_size_) return;
  auto_size_ = auto_size;
  NotifyChanged();
}

void Label::SetWordWrap(bool word_wrap) {
  if (word_wrap == word_wrap_) return;
  word_wrap_ = word_wrap;
  NotifyChanged();
}

void Label::Click() {
  if (!Enabled() || !Visible()) return;
  Fire(on_click);
}

}  // namespace vornik
