#pragma once

#include <QLabel>
#include <QTimer>

#include "ui/animate.h"

namespace vornik {

// Plays an Animate's clip: frames drawn at the control's size and the screen's pixel ratio, one
// after the other while the model is active, the stop frame while it is not.
class AnimateView final : public QLabel {
 public:
  AnimateView(Animate& model, QWidget& parent);

 private:
  void Refresh();
  void ShowFrame(int frame);

  Animate& model_;
  QTimer ticker_;
  int frame_ = 0;
  Subscription subscription_;
};

}  // namespace vornik
