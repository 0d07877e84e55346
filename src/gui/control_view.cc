/*
 * Turns the toolkit-neutral control models into Qt widgets and keeps the widgets in step with
 * them. CreateControlView picks the view class from the model's dynamic type. Each view tags
 * itself with BindControl and copies the common state with ShowControlState. ChildViews keeps one
 * widget per child of a container: it makes the missing ones in reading order and retires those
 * whose child has left. ViewScale turns design units into pixels using the application font's
 * metrics.
 */
#include "gui/control_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "gui/animate_view.h"
#include "gui/button_view.h"
#include "gui/check_box_view.h"
#include "gui/combo_box_view.h"
#include "gui/edit_view.h"
#include "gui/image_view.h"
#include "gui/label_view.h"
#include "gui/page_control_view.h"
#include "gui/panel_view.h"
#include "gui/qt_text.h"
#include "gui/radio_group_view.h"
#include "gui/spin_edit_view.h"
#include "gui/status_bar_view.h"
#include "gui/string_grid_view.h"
#include "gui/tree_view_view.h"
#include "ui/accessibility.h"

namespace vornik {
namespace {

// Dynamic property that holds the model's address as an integer; BindControl sets it and
// FindControlWidget compares against it.
constexpr char kControlProperty[] = "vornikControl";

// Makes a View only when `control` is a Model and gives null otherwise, so the calls below can be
// chained with || and the first match wins.
template <typename View, typename Model, typename... Extra>
QWidget* MakeIf(Control& control, QWidget& parent, Extra&&... extra) {
  auto* model = dynamic_cast<Model*>(&control);
  return model == nullptr ? nullptr : new View(*model, parent, std::forward<Extra>(extra)...);
}

}  // namespace

void BindControl(QWidget& widget, const Control& control) {
  widget.setObjectName(QString::fromStdString(control.Name()));
  // The address serves only to identify the model; nothing here turns it back into a pointer.
  widget.setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&control)));
}

QWidget* FindControlWidget(QWidget& root, const Control& control) {
  const QVariant wanted = QVariant::fromValue(reinterpret_cast<quintptr>(&control));
  // The root is checked first, then every descendant, since findChildren searches recursively by
  // default.
  if (root.property(kControlProperty) == wanted) return &root;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (widget->property(kControlProperty) == wanted) return widget;
  }
  return nullptr;
}

DesignScale ViewScale() {
  // The average width of the 52 letters and the line height rounded up (15.2 gives 16) feed
  // DesignScale, so a larger desktop font gives larger windows.
  const QFontMetricsF metrics(QApplication::font());
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return DesignScale::ForFont(metrics.horizontalAdvance(alphabet) / alphabet.size(),
                              static_cast<int>(std::ceil(metrics.height())));
}

void ShowControlState(QWidget& widget, const Control& control, bool place) {
  if (place) {
    const Rect b = ViewScale().ToView(control.Bounds());
    const QRect geometry(b.left, b.top, b.width, b.height);
    // Geometry, visibility, accessible name, font and palette are set only when they differ, so
    // repeated refreshes do not reapply them.
    if (widget.geometry() != geometry) widget.setGeometry(geometry);
    // isVisibleTo the parent reads the widget's own visibility, not whether a hidden ancestor
    // hides it.
    if (widget.isVisibleTo(widget.parentWidget()) != control.Visible()) widget.setVisible(control.Visible());
  }
  widget.setEnabled(control.Enabled());
  widget.setToolTip(ToQt(control.Hint()));
  if (const QString name = ToQt(AccessibleName(control)); name != widget.accessibleName()) {
    widget.setAccessibleName(name);
  }

  const Font& font = control.GetFont();
  // Starts from the application font for this widget, so only bold and underline come from the
  // model.
  QFont qfont = QApplication::font(&widget);
  qfont.setBold(font.bold);
  qfont.setUnderline(font.underline);
  if (qfont != widget.font()) widget.setFont(qfont);

  QPalette palette = QApplication::palette(&widget);
  if (font.color) {
    // The model's colour, taken as a QRgb value, colours both label text and edit text.
    const QColor color(static_cast<QRgb>(*font.color));
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
  }
  // The menu colour paints an edit's background in the window colour, as the read-only fields of
  // the service details use it.
  if (control.GetColor() == ControlColor::kMenu) palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  if (palette != widget.palette()) widget.setPalette(palette);

  if (control.GetCursor() == Cursor::kHand) {
    widget.setCursor(Qt::PointingHandCursor);
  } else {
    widget.unsetCursor();
  }
}

QWidget* CreateControlView(Control& control, QWidget& parent, const ViewContext& context) {
  // Panels are handled first because they choose between two view classes by style and also need
  // the context.
  if (auto* panel = dynamic_cast<Panel*>(&control)) {
    if (panel->Style() == PanelStyle::kGroupBox) return new GroupBoxView(*panel, parent, context);
    return new PanelView(*panel, parent, context);
  }
  // Each MakeIf tries one model type and the chain stops at the first match, so where one listed
  // model type derives from another, the earlier entry wins.
  QWidget* view = nullptr;
  (view = MakeIf<ButtonView, Button>(control, parent)) || (view = MakeIf<CheckBoxView, CheckBox>(control, parent)) ||
      (view = MakeIf<EditView, Edit>(control, parent)) || (view = MakeIf<LabelView, Label>(control, parent)) ||
      (view = MakeIf<ComboBoxView, ComboBox>(control, parent)) ||
      (view = MakeIf<RadioGroupView, RadioGroup>(control, parent)) ||
      (view = MakeIf<SpinEditView, SpinEdit>(control, parent)) ||
      (view = MakeIf<StatusBarView, StatusBar>(control, parent)) ||
      (view = MakeIf<StringGridView, StringGrid>(control, parent)) ||
      (view = MakeIf<TreeViewView, TreeView>(control, parent, context)) ||
      (view = MakeIf<PageControlView, PageControl>(control, parent, context)) ||
      (view = MakeIf<TabSheetView, TabSheet>(control, parent, context)) ||
      (view = MakeIf<ImageView, Image>(control, parent, context)) ||
      (view = MakeIf<AnimateView, Animate>(control, parent));
  if (view == nullptr) {
    // A control kind without a view of its own still takes its place.
    view = new QWidget(&parent);
    BindControl(*view, control);
    ShowControlState(*view, control);
  }
  return view;
}

bool IsEnterKey(const QKeyEvent& event) {
  // Any modifier, Shift included, means the key does not count.
  return event.modifiers() == Qt::NoModifier && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter);
}

void RetireWidget(QWidget* widget) {
  if (widget == nullptr) return;
  widget->hide();
  widget->disconnect();
  widget->deleteLater();
}

ChildViews::ChildViews(Container& model, QWidget& host, ViewContext context)
    : model_(model), host_(host), context_(std::move(context)) {
  // Every change to the container's children runs Sync again.
  subscription_ = model_.ObserveChildren([this] { Sync(); });
  Sync();
}

void ChildViews::Sync() {
  // New views are made in reading order, which Qt's focus chain follows: the Tab key then goes
  // line by line, each line from the left.
  std::vector<std::pair<const Control*, QPointer<QWidget>>> made;
  // First pass: makes a view for each child that lacks a live one; a view deleted elsewhere leaves
  // a null QPointer and is made again.
  for (Control* child : ReadingOrder(model_)) {
    const auto it = std::find_if(views_.begin(), views_.end(), [child](const auto& v) { return v.first == child; });
    if (it == views_.end() || it->second.isNull()) made.emplace_back(child, CreateControlView(*child, host_, context_));
  }
  // Second pass, in model order: raising each view in turn leaves the last child on top.
  decltype(views_) kept;
  for (Control* child : model_.Children()) {
    const auto it = std::find_if(views_.begin(), views_.end(), [child](const auto& v) { return v.first == child; });
    QPointer<QWidget> view = it == views_.end() ? nullptr : it->second;
    // Erasing each matched entry leaves in views_ only the views of children that have left the
    // model.
    if (it != views_.end()) views_.erase(it);
    if (view.isNull()) {
      // Takes the view the first pass made for this child.
      view = std::find_if(made.begin(), made.end(), [child](const auto& m) { return m.first == child; })->second;
    }
    // Later children lie above earlier ones.
    view->raise();
    kept.emplace_back(child, view);
  }
  // Everything still in views_ belongs to children no longer in the model.
  for (const auto& [child, view] : views_) RetireWidget(view);
  views_ = std::move(kept);
}

}  // namespace vornik
