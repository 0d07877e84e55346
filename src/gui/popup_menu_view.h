#pragma once

#include <QObject>
#include <QPoint>

#include "ui/popup_menu.h"

namespace vornik {

// Opens `menu` at the screen position `at` and waits for the user: on_popup first, then the
// visible items as they are then; a chosen item goes to PopupMenu::ClickItem.
void ExecPopupMenu(PopupMenu& menu, const QPoint& at);

// Opens a PopupMenu whenever the program asks for it (PopupMenu::Popup).
class PopupMenuView final : public QObject {
 public:
  explicit PopupMenuView(PopupMenu& model, QObject* parent = nullptr);

 private:
  Subscription subscription_;
};

}  // namespace vornik
