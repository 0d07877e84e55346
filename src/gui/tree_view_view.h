#pragma once

#include <QTreeWidget>
#include <unordered_map>

#include "gui/control_view.h"
#include "ui/tree_view.h"

namespace vornik {

// Shows a TreeView. Each node's icon is its state image (when the tree has a state image list)
// beside its image; the names of both images are the node's accessible description, so that a
// screen reader says what the pictures show. Selection, clicks, expansion and the context menu go
// to the model's input methods; the context menu opens the model's popup menu.
class TreeViewView final : public QTreeWidget {
 public:
  TreeViewView(TreeView& model, QWidget& parent, const ViewContext& context);

 protected:
  // Enter acts as a double click on the selected node, where the tree has a use for one.
  void keyPressEvent(QKeyEvent* event) override;
  // The menu key opens the current node's menu beside it, the mouse the menu of the node under it.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Rebuild();
  void AddItems(const std::vector<std::unique_ptr<TreeNode>>& nodes, QTreeWidgetItem* parent);
  void ShowNode(const TreeNode& node, QTreeWidgetItem& item);
  QIcon NodeIcon(const TreeNode& node) const;
  QString NodeDescription(const TreeNode& node) const;
  void Refresh();
  TreeNode* NodeOf(const QTreeWidgetItem* item) const;

  TreeView& model_;
  ViewContext context_;
  std::unordered_map<const TreeNode*, QTreeWidgetItem*> items_;
  std::string images_;
  std::string state_images_;
  bool syncing_ = false;
  Subscription structure_subscription_;
  Subscription node_subscription_;
  Subscription subscription_;
};

}  // namespace vornik
