#pragma once

#include <QComboBox>

#include "ui/combo_box.h"

namespace vornik {

// Shows a ComboBox; a chosen item goes to ComboBox::SelectByUser and typed text (drop-down box)
// to ComboBox::SetTextByUser.
class ComboBoxView final : public QComboBox {
 public:
  ComboBoxView(ComboBox& model, QWidget& parent);

 private:
  void Refresh();

  ComboBox& model_;
  Subscription subscription_;
};

}  // namespace vornik
