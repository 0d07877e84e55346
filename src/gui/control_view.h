#pragma once

#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/container.h"
#include "ui/control.h"
#include "ui/design_scale.h"

namespace vornik {

// Gives the picture `index` of the image list named `list` (the names the models carry); a null
// icon when there is none. The program plugs its own images in here.
using ImageSource = std::function<QIcon(const std::string& list, int index)>;

// What the picture `index` of the image list `list` shows, in words a screen reader speaks (UTF-8);
// empty where it shows nothing that needs saying.
using ImageNameSource = std::function<std::string(const std::string& list, int index)>;

// What every view needs besides its model.
struct ViewContext {
  ImageSource images;
  ImageNameSource image_names;
};

// Marks `widget` as the view of `control` (object name and a link FindControlWidget follows).
void BindControl(QWidget& widget, const Control& control);
// The widget below `root` (or `root` itself) that shows `control`, or none.
QWidget* FindControlWidget(QWidget& root, const Control& control);

// The scale from design units to the pixels of the desktop's font (see DesignScale).
DesignScale ViewScale();

// Shows the state every control has: enabled, hint, font, colours, cursor, and unless the
// toolkit places the widget itself (a page of a tab widget), bounds and visibility.
void ShowControlState(QWidget& widget, const Control& control, bool place = true);

// Makes the view of `control` as a child of `parent`; Qt owns it through the parent.
QWidget* CreateControlView(Control& control, QWidget& parent, const ViewContext& context);

// Keeps one child widget of `host` per child of `model`: makes views for children that come and
// retires the views of children that leave (hidden, cut off, deleted once control returns to
// Qt, since a child may leave from inside its own view's signal).
class ChildViews {
 public:
  ChildViews(Container& model, QWidget& host, ViewContext context);
  ChildViews(const ChildViews&) = delete;
  ChildViews& operator=(const ChildViews&) = delete;

 private:
  void Sync();

  Container& model_;
  QWidget& host_;
  ViewContext context_;
  std::vector<std::pair<const Control*, QPointer<QWidget>>> views_;
  Subscription subscription_;
};

// Enter or Return without modifiers: the key that opens what a double click opens.
bool IsEnterKey(const QKeyEvent& event);

// Takes a view out of use: hidden, its signals cut, deleted later.
void RetireWidget(QWidget* widget);

}  // namespace vornik
