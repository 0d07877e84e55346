/*
 * TabSheetView reports each page's size to its model; PageControlView rebuilds the tabs whenever
 * the model's pages change, reusing the view of any page it already shows and retiring the rest,
 * and then Refresh copies captions, images, tab visibility and the active page. Signals are
 * blocked while tabs are rebuilt or refreshed, so only the user's choices reach SelectPageByUser.
 */
#include "gui/page_control_view.h"

#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "gui/qt_text.h"

namespace vornik {

TabSheetView::TabSheetView(TabSheet& model, QWidget& parent, const ViewContext& context)
    : QWidget(&parent), model_(model), children_(model, *this, context) {
  BindControl(*this, model_);
  subscription_ = model_.ObserveChanges([this] { ShowControlState(*this, model_, false); });
  ShowControlState(*this, model_, false);
}

void TabSheetView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ReportSize();
}

// Also on show, so a page shown at an unchanged size still gives its model its size.
void TabSheetView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ReportSize();
}

void TabSheetView::ReportSize() { model_.SetBoundsFromView(ViewScale().ToDesign({0, 0, width(), height()})); }

PageControlView::PageControlView(PageControl& model, QWidget& parent, const ViewContext& context)
    : QTabWidget(&parent), model_(model), context_(context) {
  BindControl(*this, model_);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    model_.SelectPageByUser(index);
    // Refresh afterwards shows the page the model reports as active, whatever index the user
    // chose.
    Refresh();
  });
  children_subscription_ = model_.ObserveChildren([this] { SyncPages(); });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  SyncPages();
}

void PageControlView::SyncPages() {
  const QSignalBlocker blocker(this);
  while (count() > 0) removeTab(0);
  decltype(pages_) kept;
  page_subscriptions_.clear();
  for (int i = 0; i < model_.PageCount(); ++i) {
    TabSheet& page = *model_.Page(i);
    // Views are matched by page address and taken out of pages_, so whatever remains after the
    // loop belongs to pages that are gone.
    const auto it = std::find_if(pages_.begin(), pages_.end(), [&page](const auto& p) { return p.first == &page; });
    QPointer<TabSheetView> view = it == pages_.end() ? nullptr : it->second;
    if (it != pages_.end()) pages_.erase(it);
    // A QPointer turns null if its view was deleted elsewhere; such a page gets a new view.
    if (view.isNull()) view = new TabSheetView(page, *this, context_);
    addTab(view, QString());
    kept.emplace_back(&page, view);
    page_subscriptions_.push_back(page.ObserveChanges([this] { Refresh(); }));
  }
  for (const auto& [page, view] : pages_) RetireWidget(view);
  pages_ = std::move(kept);
  Refresh();
}

void PageControlView::Refresh() {
  const QSignalBlocker blocker(this);
  ShowControlState(*this, model_);
  for (int i = 0; i < count() && i < model_.PageCount(); ++i) {
    const TabSheet& page = *model_.Page(i);
    setTabText(i, ToQt(page.Caption()));
    setTabIcon(i, context_.images && page.ImageIndex() >= 0 ? context_.images(model_.Images(), page.ImageIndex())
                                                            : QIcon());
    setTabVisible(i, page.TabVisible());
  }
  const int active = model_.ActivePageIndex();
  if (active >= 0) setCurrentIndex(active);
}

}  // namespace vornik
