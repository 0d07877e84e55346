#pragma once

#include <QLabel>

#include "ui/label.h"

namespace vornik {

// Shows a Label as plain text (never as markup: names come from other devices); a left click
// goes to Label::Click. A label with the hand cursor and a caption is a link: it takes the focus,
// and Enter or Space click it too.
class LabelView final : public QLabel {
 public:
  LabelView(Label& model, QWidget& parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();

  Label& model_;
  Subscription subscription_;
};

}  // namespace vornik
