#pragma once

#include <QLineEdit>

#include "ui/edit.h"

namespace vornik {

// Shows an Edit; every change of the text by the user (typed, or put in through the
// accessibility interface) goes to Edit::SetTextByUser, and the widget then shows the
// model's text (cut or with '?' for characters the program's code page lacks).
class EditView final : public QLineEdit {
 public:
  EditView(Edit& model, QWidget& parent);

 private:
  void Refresh();

  Edit& model_;
  Subscription subscription_;
};

}  // namespace vornik
