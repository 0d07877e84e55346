#pragma once

#include <QLabel>

#include "gui/control_view.h"
#include "ui/image.h"

namespace vornik {

// Shows an Image: its picture from the program's images, scaled to the control's size.
class ImageView final : public QLabel {
 public:
  ImageView(Image& model, QWidget& parent, const ViewContext& context);

 private:
  void Refresh();

  Image& model_;
  ImageSource images_;
  Subscription subscription_;
};

}  // namespace vornik
