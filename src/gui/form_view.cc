/*
 * Keeps a top-level window in step with a Form: Refresh runs at construction and on each model
 * change, and copies flags, title, enabled state, size limits, position, visibility and focus into
 * Qt. The user's moves and resizes return through ReportBounds, which stays silent while Refresh
 * applies the model and until the window has first been shown. Close, Enter and Escape go to the
 * model. Once the model is destroyed, model_ is null, each handler checks it, and a view made by
 * Attach deletes itself.
 */
#include "gui/form_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "gui/qt_text.h"

namespace vornik {
namespace {

// A screen reader announces a form as a window or a dialog; Qt would take it for a plain area.
QAccessibleInterface* FormAccessible(const QString& class_name, QObject* object) {
  // Qt asks once per class of the object's meta-object chain; FormView has no meta-object of its
  // own, so it is asked as a QWidget.
  auto* view = dynamic_cast<FormView*>(object);
  if (view == nullptr || class_name != QLatin1String("QWidget")) return nullptr;
  const Form* model = view->Model();
  const bool dialog = model != nullptr && model->GetBorderStyle() == BorderStyle::kDialog;
  return new QAccessibleWidget(view, dialog ? QAccessible::Dialog : QAccessible::Window);
}

}  // namespace

FormView::FormView(Form& model, ViewContext context)
    : QWidget(nullptr), model_(&model), children_(model, *this, std::move(context)) {
  // The function-local static runs the lambda only on the first FormView construction, so the
  // factory is installed once however many forms exist; the void cast below only uses the
  // variable.
  static const bool factory_installed = [] {
    QAccessible::installFactory(&FormAccessible);
    return true;
  }();
  static_cast<void>(factory_installed);
  BindControl(*this, model);
  subscription_ = model.ObserveChanges([this] { Refresh(); });
  // Only the minimized bit is cleared, so a maximized state the window had survives; then the
  // window comes forward and takes the focus.
  front_subscription_ = model.ObserveFrontRequests([this] {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
  });
  destruction_subscription_ = model.ObserveDestruction([this] { ModelDestroyed(); });
  Refresh();
}

FormView::~FormView() = default;

FormView* FormView::Attach(Form& model, ViewContext context) {
  auto* view = new FormView(model, std::move(context));
  view->delete_with_model_ = true;
  return view;
}

// Searches top-level widgets only and matches by address; a view whose form is already destroyed
// has a null model_ and is not returned for it.
FormView* FormView::Find(const Form& model) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* view = dynamic_cast<FormView*>(window);
    if (view != nullptr && view->model_ == &model) return view;
  }
  return nullptr;
}

void FormView::ModelDestroyed() {
  model_ = nullptr;
  subscription_.Cancel();
  front_subscription_.Cancel();
  hide();
  // deleteLater waits for the event loop, so the view is not destroyed while it is still inside
  // the form's destruction notification.
  if (delete_with_model_) deleteLater();
}

void FormView::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (model_->GetBorderStyle() == BorderStyle::kDialog) flags |= Qt::Dialog;
  if (model_->StaysOnTop()) flags |= Qt::WindowStaysOnTopHint;
  // Unchanged flags return here, which spares the hide that setting flags needs, and with it a
  // blink of the window on every Refresh.
  if (flags == windowFlags()) return;
  // Qt takes them only while the window is hidden; Refresh shows it again.
  hide();
  setWindowFlags(flags);
}

void FormView::SetBlocked(bool blocked) {
  blocked_ = blocked;
  setEnabled(!blocked_ && (model_ == nullptr || model_->Enabled()));
}

void FormView::Refresh() {
  if (model_ == nullptr) return;
  // While set, the move and resize events that the calls below cause report nothing, so the model
  // never receives half-applied geometry; the one ReportBounds at the end sends the final result.
  syncing_ = true;
  ApplyWindowFlags();
  setWindowTitle(ToQt(model_->Caption()));
  setEnabled(model_->Enabled() && !blocked_);
  const DesignScale scale = ViewScale();
  const Rect bounds = scale.ToView(model_->Bounds());
  const Constraints& limits = model_->GetConstraints();
  if (model_->GetBorderStyle() == BorderStyle::kDialog) {
    setFixedSize(bounds.width, bounds.height);
  } else {
    // Example: a minimum of 200 design units that scales to 300 pixels, with tabs needing 420,
    // gives a minimum width of 420; a maximum of 0 means none.
    setMinimumSize(std::max(scale.ToViewX(limits.min_width), WidthForAllTabs()),
                   scale.ToViewY(limits.min_height));
    setMaximumSize(limits.max_width > 0 ? scale.ToViewX(limits.max_width) : QWIDGETSIZE_MAX,
                   limits.max_height > 0 ? scale.ToViewY(limits.max_height) : QWIDGETSIZE_MAX);
    if (size() != QSize(bounds.width, bounds.height)) resize(bounds.width, bounds.height);
  }
  // A form that opens centred is placed on the primary screen's free area only until it has first
  // been shown; later it takes its model's position. Example: centre (960, 540) and bounds 400 ×
  // 300 move it to (760, 390).
  if (model_->Visible() && !placed_ && model_->Position() == FormPosition::kScreenCenter) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QPoint centre = screen->availableGeometry().center();
      move(centre.x() - bounds.width / 2, centre.y() - bounds.height / 2);
    }
  } else if (pos() != QPoint(bounds.left, bounds.top)) {
    move(bounds.left, bounds.top);
  }
  if (model_->Visible()) placed_ = true;
  if (model_->Visible() != isVisible()) setVisible(model_->Visible());
  if (Control* active = model_->ActiveControl()) {
    if (QWidget* widget = FindControlWidget(*this, *active); widget != nullptr && !widget->hasFocus()) {
      widget->setFocus();
    }
  }
  syncing_ = false;
  ReportBounds();
}

int FormView::WidthForAllTabs() const {
  int needed = 0;
  for (const QTabWidget* tabs : findChildren<QTabWidget*>()) {
    // The tab widget's frame and its distance from the window's edges, taken as alike on both
    // sides; the widths themselves may not be placed yet.
    const int around = 2 * (tabs->mapTo(this, QPoint(0, 0)).x() + tabs->tabBar()->x()) + 2;
    needed = std::max(needed, tabs->tabBar()->sizeHint().width() + around);
  }
  if (const QScreen* screen = this->screen()) needed = std::min(needed, screen->availableGeometry().width());
  return needed;
}

void FormView::ReportBounds() {
  if (model_ == nullptr || syncing_ || !placed_) return;
  model_->SetBoundsFromView(ViewScale().ToDesign({x(), y(), width(), height()}));
}

void FormView::closeEvent(QCloseEvent* event) {
  // Qt never closes the window on its own; the model decides through Close.
  event->ignore();
  if (model_ != nullptr) model_->Close();
}

void FormView::keyPressEvent(QKeyEvent* event) {
  if (model_ != nullptr && event->modifiers() == Qt::NoModifier) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // As on Windows, Enter presses the focused button, else the window's default button.
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused != nullptr && focused->isEnabled()) {
        focused->click();
        return;
      }
      if (model_->PressEnterByUser()) return;
    }
    if (key == Qt::Key_Escape && model_->PressEscapeByUser()) return;
  }
  QWidget::keyPressEvent(event);
}

void FormView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  ReportBounds();
}

void FormView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ReportBounds();
}

}  // namespace vornik
