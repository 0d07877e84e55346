#pragma once

#include <QButtonGroup>
#include <QGroupBox>

#include "ui/radio_group.h"

namespace vornik {

// Shows a RadioGroup as a titled group of radio buttons, one per item in a column; a chosen
// button goes to RadioGroup::SelectByUser.
class RadioGroupView final : public QGroupBox {
 public:
  RadioGroupView(RadioGroup& model, QWidget& parent);

 private:
  void Refresh();

  RadioGroup& model_;
  QButtonGroup buttons_;
  Subscription subscription_;
};

}  // namespace vornik
