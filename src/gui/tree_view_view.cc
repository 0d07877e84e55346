/*
 * Mirrors a TreeView model in a QTreeWidget. Rebuild creates one item per node from the model's
 * node tree. ShowNode copies a node's text, composed icon, image names, boldness and expansion
 * into its item. Refresh copies the control state, the indentation and the model's selection.
 * Items and nodes are linked both ways: through items_, and through the node pointer stored in
 * each item. User signals go to the model's ByUser methods, and syncing_ is raised around every
 * programmatic change so that the signals Qt emits for it are not echoed back to the model.
 */
#include "gui/tree_view_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include "gui/popup_menu_view.h"
#include "gui/qt_text.h"

namespace vornik {
namespace {

constexpr int kImageSize = 16;
constexpr int kNodeRole = Qt::UserRole;

QPixmap Picture(const ImageSource& images, const std::string& list, int index) {
  // An unset image source, an empty list name or a negative index gives a null pixmap, which
  // callers treat as nothing to draw.
  if (!images || list.empty() || index < 0) return {};
  return images(list, index).pixmap(kImageSize, kImageSize);
}

}  // namespace

TreeViewView::TreeViewView(TreeView& model, QWidget& parent, const ViewContext& context)
    : QTreeWidget(&parent), model_(model), context_(context) {
  BindControl(*this, model_);
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The model decides the selection: after the user's choice is reported, Refresh moves the
  // current item to whatever node the model selected.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (syncing_) return;
    model_.SelectNodeByUser(NodeOf(current));
    Refresh();
  });
  connect(this, &QTreeWidget::itemClicked, this, [this] { model_.ClickByUser(); });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { model_.DblClickByUser(); });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (TreeNode* node = NodeOf(item); node != nullptr && !syncing_) model_.SetExpandedByUser(*node, true);
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (TreeNode* node = NodeOf(item); node != nullptr && !syncing_) model_.SetExpandedByUser(*node, false);
  });
  structure_subscription_ = model_.ObserveStructure([this] { Rebuild(); });
  // Nodes that have no item yet are skipped; they appear with the next structure rebuild.
  node_subscription_ = model_.ObserveNodes([this](TreeNode& node) {
    if (const auto it = items_.find(&node); it != items_.end()) ShowNode(node, *it->second);
  });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Rebuild();
}

TreeNode* TreeViewView::NodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr) return nullptr;
  // AddItems stored the node pointer as an integer; it matches a live node only until the next
  // structure change, which rebuilds every item.
  return reinterpret_cast<TreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

void TreeViewView::Rebuild() {
  syncing_ = true;
  // clear() resets the scroll position, so it is saved here and restored once the items exist
  // again.
  const int scrolled = verticalScrollBar()->value();
  clear();
  items_.clear();
  images_ = model_.Images();
  state_images_ = model_.StateImages();
  // With a state image list the icon holds two 16-pixel images side by side (32×16); without one
  // it is 16×16.
  const int icon_width = state_images_.empty() ? kImageSize : 2 * kImageSize;
  setIconSize(QSize(icon_width, kImageSize));
  AddItems(model_.Nodes(), nullptr);
  verticalScrollBar()->setValue(scrolled);
  syncing_ = false;
  // Refresh runs after syncing_ is lowered; the image lists now match the model, so it does not
  // rebuild again.
  Refresh();
}

void TreeViewView::AddItems(const std::vector<std::unique_ptr<TreeNode>>& nodes, QTreeWidgetItem* parent) {
  for (const auto& node : nodes) {
    auto* item = parent == nullptr ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parent);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.get())));
    items_.emplace(node.get(), item);
    // Children are added before ShowNode, so the item's subtree already exists when its expanded
    // state is set.
    AddItems(node->Children(), item);
    ShowNode(*node, *item);
  }
}

QIcon TreeViewView::NodeIcon(const TreeNode& node) const {
  const QPixmap state = Picture(context_.images, state_images_, node.StateIndex());
  const int width = state_images_.empty() ? kImageSize : 2 * kImageSize;
  QIcon icon;
  const std::pair<QIcon::Mode, int> modes[] = {{QIcon::Normal, node.ImageIndex()},
                                               {QIcon::Selected, node.SelectedIndex()}};
  // The state image is the same in both modes; only the node's own image changes, ImageIndex for
  // normal and SelectedIndex for selected. With a state list the state image is drawn at x 0 and
  // the image at x 16; without one the image alone sits at x 0.
  for (const auto& [mode, index] : modes) {
    QPixmap composed(width, kImageSize);
    composed.fill(Qt::transparent);
    QPainter painter(&composed);
    if (!state_images_.empty() && !state.isNull()) painter.drawPixmap(0, 0, state);
    const QPixmap image = Picture(context_.images, images_, index);
    if (!image.isNull()) painter.drawPixmap(width - kImageSize, 0, image);
    painter.end();
    icon.addPixmap(composed, mode);
  }
  return icon;
}

QString TreeViewView::NodeDescription(const TreeNode& node) const {
  if (!context_.image_names) return {};
  QStringList names;
  for (const auto& [list, index] : {std::pair(images_, node.ImageIndex()), std::pair(state_images_, node.StateIndex())}) {
    if (list.empty() || index < 0) continue;
    if (const std::string name = context_.image_names(list, index); !name.empty()) {
      names << QString::fromStdString(name);
    }
  }
  return names.join(QStringLiteral(", "));
}

void TreeViewView::ShowNode(const TreeNode& node, QTreeWidgetItem& item) {
  // std::exchange keeps an outer syncing_ (raised by Rebuild) in place after this nested call
  // returns.
  const bool was_syncing = std::exchange(syncing_, true);
  item.setText(0, ToQt(node.Text()));
  item.setIcon(0, NodeIcon(node));
  item.setData(0, Qt::AccessibleDescriptionRole, NodeDescription(node));
  QFont font = this->font();
  font.setBold(node.Bold());
  item.setFont(0, font);
  item.setExpanded(node.Expanded());
  syncing_ = was_syncing;
}

void TreeViewView::keyPressEvent(QKeyEvent* event) {
  if (IsEnterKey(*event) && model_.on_dbl_click) {
    model_.DblClickByUser();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void TreeViewView::Refresh() {
  // Both the icons and the icon size depend on the two image lists, so a changed list rebuilds
  // every item instead of refreshing.
  if (model_.Images() != images_ || model_.StateImages() != state_images_) {
    Rebuild();
    return;
  }
  const bool was_syncing = std::exchange(syncing_, true);
  ShowControlState(*this, model_);
  setIndentation(model_.Indent());
  const auto it = items_.find(model_.Selected());
  QTreeWidgetItem* selected = it == items_.end() ? nullptr : it->second;
  if (selected != currentItem()) setCurrentItem(selected);
  // Clearing the selection leaves no item highlighted when the model's selected node has no item.
  if (selected == nullptr) clearSelection();
  syncing_ = was_syncing;
}

void TreeViewView::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* item = itemAt(event->pos());
  QPoint position = event->pos();
  // A keyboard request ignores the pointer: it uses the current item and opens at the centre of
  // that item's rectangle. A mouse click over empty space passes a null node to the model.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    item = currentItem();
    if (item != nullptr) position = visualItemRect(item).center();
  }
  PopupMenu* menu = model_.ContextMenuByUser(NodeOf(item));
  if (menu != nullptr) ExecPopupMenu(*menu, viewport()->mapToGlobal(position));
}

}  // namespace vornik
