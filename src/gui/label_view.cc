/*
 * Mirrors a Label in a QLabel: Refresh runs on each model change and sets text, wrapping, size and
 * focus policy, and the key handler takes any focus policy other than NoFocus as the sign of a
 * link.
 */
#include "gui/label_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

LabelView::LabelView(Label& model, QWidget& parent) : QLabel(&parent), model_(model) {
  BindControl(*this, model_);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void LabelView::mouseReleaseEvent(QMouseEvent* event) {
  // Counted only when released inside the label, so pressing and dragging out clicks nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    model_.Click();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LabelView::keyPressEvent(QKeyEvent* event) {
  if (focusPolicy() != Qt::NoFocus && (IsEnterKey(*event) || event->key() == Qt::Key_Space)) {
    model_.Click();
    return;
  }
  QLabel::keyPressEvent(event);
}

void LabelView::Refresh() {
  ShowControlState(*this, model_);
  const bool link = model_.GetCursor() == Cursor::kHand && !model_.Caption().empty();
  setFocusPolicy(link ? Qt::StrongFocus : Qt::NoFocus);
  setText(ToQt(model_.Caption()));
  setWordWrap(model_.WordWrap());
  if (model_.AutoSize() && !model_.WordWrap()) resize(sizeHint());
}

}  // namespace vornik
