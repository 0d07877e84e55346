#pragma once

#include <QFrame>
#include <QGroupBox>

#include "gui/control_view.h"
#include "ui/panel.h"

namespace vornik {

// Shows a plain or bevel Panel with the views of its controls. (QFrame has a `Panel` of its own:
// the model's name is qualified here.)
class PanelView final : public QFrame {
 public:
  PanelView(vornik::Panel& model, QWidget& parent, const ViewContext& context);

 private:
  void Refresh();

  vornik::Panel& model_;
  ChildViews children_;
  Subscription subscription_;
};

// Shows a group box Panel, titled by its caption, with the views of its controls.
class GroupBoxView final : public QGroupBox {
 public:
  GroupBoxView(Panel& model, QWidget& parent, const ViewContext& context);

 private:
  void Refresh();

  Panel& model_;
  ChildViews children_;
  Subscription subscription_;
};

}  // namespace vornik
