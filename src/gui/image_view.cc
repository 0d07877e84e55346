#include "gui/image_view.h"

namespace vornik {

ImageView::ImageView(Image& model, QWidget& parent, const ViewContext& context)
    : QLabel(&parent), model_(model), images_(context.images) {
  BindControl(*this, model_);
  setAlignment(Qt::AlignCenter);
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void ImageView::Refresh() {
  ShowControlState(*this, model_);
  const QIcon icon = images_ ? images_(model_.ImageList(), model_.ImageIndex()) : QIcon();
  // At the drawn size and the screen's pixel ratio, so that the picture stays sharp.
  const Rect bounds = ViewScale().ToView(model_.Bounds());
  setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(QSize(bounds.width, bounds.height), devicePixelRatioF()));
}

}  // namespace vornik
