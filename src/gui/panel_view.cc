/*
 * Two views of a Panel, each keeping the views of the panel's controls and running Refresh on
 * every model change: PanelView draws a bevel as a frame, and GroupBoxView shows the caption as
 * its title.
 */
#include "gui/panel_view.h"

#include "gui/qt_text.h"

namespace vornik {

PanelView::PanelView(vornik::Panel& model, QWidget& parent, const ViewContext& context)
    : QFrame(&parent), model_(model), children_(model, *this, context) {
  BindControl(*this, model_);
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void PanelView::Refresh() {
  ShowControlState(*this, model_);
  if (model_.Style() != PanelStyle::kBevel) {
    setFrameShape(QFrame::NoFrame);
    return;
  }
  const Rect& bounds = model_.Bounds();
  // A thin bevel is a line, a wider one a box.
  if (bounds.width <= 4) {
    setFrameShape(QFrame::VLine);
  } else if (bounds.height <= 4) {
    setFrameShape(QFrame::HLine);
  } else {
    setFrameShape(QFrame::Box);
  }
  setFrameShadow(QFrame::Sunken);
}

GroupBoxView::GroupBoxView(Panel& model, QWidget& parent, const ViewContext& context)
    : QGroupBox(&parent), model_(model), children_(model, *this, context) {
  BindControl(*this, model_);
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void GroupBoxView::Refresh() {
  ShowControlState(*this, model_);
  setTitle(ToQt(model_.Caption()));
}

}  // namespace vornik
