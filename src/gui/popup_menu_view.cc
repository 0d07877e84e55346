#include "gui/popup_menu_view.h"

#include <QAction>
#include <QMenu>
#include <map>

#include "gui/qt_text.h"

namespace vornik {

void ExecPopupMenu(PopupMenu& menu, const QPoint& at) {
  menu.OpenByUser();
  QMenu shown;
  std::map<const QAction*, std::size_t> indexes;
  const auto& items = menu.Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].visible) continue;
    if (items[i].IsSeparator()) {
      shown.addSeparator();
      continue;
    }
    QAction* action = shown.addAction(ToQt(items[i].caption));
    action->setEnabled(items[i].enabled);
    indexes.emplace(action, i);
  }
  if (indexes.empty()) return;
  // An item pressed through the accessibility interface is only triggered, which neither closes
  // the menu nor makes exec() return it; the click of a mouse or key does both.
  const QAction* chosen = nullptr;
  QObject::connect(&shown, &QMenu::triggered, &shown, [&chosen, &shown](QAction* action) {
    chosen = action;
    shown.close();
  });
  shown.exec(at);
  if (const auto it = indexes.find(chosen); it != indexes.end()) menu.ClickItem(it->second);
}

PopupMenuView::PopupMenuView(PopupMenu& model, QObject* parent) : QObject(parent) {
  subscription_ = model.ObservePopupRequests([&model](int x, int y) { ExecPopupMenu(model, QPoint(x, y)); });
}

}  // namespace vornik
