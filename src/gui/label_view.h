#pragma once

#include <QLabel>

#include "ui/label.h"

namespace vornik {

// Shows a Label as plain text (never as markup: names come from other devices); a left click
// goes to Label::Click.
class LabelView final : public QLabel {
 public:
  LabelView(Label& model, QWidget& parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Refresh();

  Label& model_;
  Subscription subscription_;
};

}  // namespace vornik
