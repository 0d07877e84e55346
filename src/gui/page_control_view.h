#pragma once

#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <utility>
#include <vector>

#include "gui/control_view.h"
#include "ui/page_control.h"

namespace vornik {

// Shows a TabSheet's controls. The tab widget places the page; the page tells its model the size
// it got, so that aligned and anchored controls follow.
class TabSheetView final : public QWidget {
 public:
  TabSheetView(TabSheet& model, QWidget& parent, const ViewContext& context);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The page's size in design units, for its model to lay out what it holds.
  void ReportSize();

  TabSheet& model_;
  ChildViews children_;
  Subscription subscription_;
};

// Shows a PageControl as a tab widget: one tab per page with the page's caption, tab image and
// tab visibility; a tab the user chooses goes to PageControl::SelectPageByUser.
class PageControlView final : public QTabWidget {
 public:
  PageControlView(PageControl& model, QWidget& parent, const ViewContext& context);

 private:
  void SyncPages();
  void Refresh();

  PageControl& model_;
  ViewContext context_;
  std::vector<std::pair<const TabSheet*, QPointer<TabSheetView>>> pages_;
  std::vector<Subscription> page_subscriptions_;
  Subscription children_subscription_;
  Subscription subscription_;
};

}  // namespace vornik
