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
  const QAction* chosen = shown.exec(at);
  if (const auto it = indexes.find(chosen); it != indexes.end()) menu.ClickItem(it->second);
}

PopupMenuView::PopupMenuView(PopupMenu& model, QObject* parent) : QObject(parent) {
  subscription_ = model.ObservePopupRequests([&model](int x, int y) { ExecPopupMenu(model, QPoint(x, y)); });
}

}  // namespace vornik
