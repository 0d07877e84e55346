#include "gui/edit_view.h"

#include <QSignalBlocker>
#include <algorithm>

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {
namespace {

// QLineEdit's own limit when none is set.
constexpr int kNoLimit = 32767;

}  // namespace

EditView::EditView(Edit& model, QWidget& parent) : QLineEdit(&parent), model_(model) {
  BindControl(*this, model_);
  // Every change of the text, not only typed keys: dictation and on-screen keyboards set it
  // through the accessibility interface.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_.SetTextByUser(FromQt(text));
    Refresh();
  });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void EditView::Refresh() {
  // What the view changes here (a text cut to the limit) is the program's, not the user's.
  const QSignalBlocker blocker(this);
  ShowControlState(*this, model_);
  const int limit = model_.MaxLength() == 0 ? kNoLimit : static_cast<int>(model_.MaxLength());
  setMaxLength(limit);
  setReadOnly(model_.ReadOnly());
  QString style;
  if (model_.PasswordChar() != '\0') {
    const QString shown = ToQt(std::string(1, model_.PasswordChar()));
    style = QStringLiteral("lineedit-password-character: %1").arg(shown.at(0).unicode());
  }
  setEchoMode(style.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
  if (style != styleSheet()) setStyleSheet(style);
  const QString text = ToQt(model_.Text());
  if (text != this->text()) {
    const int cursor = cursorPosition();
    setText(text);
    setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
  }
}

}  // namespace vornik
