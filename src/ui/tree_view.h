#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/tree_node.h"

namespace vornik {

class PopupMenu;

// A tree of nodes with images from the image list Images() and state images from StateImages().
// The tree owns its nodes. Deleting the selected node (or one above it) leaves no selection, and
// no on_change is called for that.
//
// User-interface thread only. on_change must not destroy the tree.
class TreeView : public Control {
 public:
  using Control::Control;
  ~TreeView() override;

  // The top-level nodes in order.
  const std::vector<std::unique_ptr<TreeNode>>& Nodes() const { return nodes_; }
  // Appends a top-level node.
  TreeNode& Add(std::string text);
  // Deletes `node` (a node of this tree) with its children.
  void Delete(TreeNode& node);
  void Clear();

  TreeNode* Selected() const { return selected_; }
  // on_change follows a changed selection, whether the program or the user changed it.
  void Select(TreeNode* node);

  // Orders the nodes of every level by `compare` (negative: first before second); nodes that
  // compare equal keep their order.
  using Compare = std::function<int(const TreeNode&, const TreeNode&)>;
  void Sort(const Compare& compare);

  const std::string& Images() const { return images_; }
  void SetImages(std::string image_list);
  const std::string& StateImages() const { return state_images_; }
  void SetStateImages(std::string image_list);
  int Indent() const { return indent_; }
  void SetIndent(int indent);
  // A right click selects the node under the mouse.
  bool RightClickSelect() const { return right_click_select_; }
  void SetRightClickSelect(bool select);
  // The menu of a right click; not owned, none for no menu.
  PopupMenu* GetPopupMenu() const { return popup_menu_; }
  void SetPopupMenu(PopupMenu* menu) { popup_menu_ = menu; }

  // User input; nothing while disabled or hidden.
  void SelectNodeByUser(TreeNode* node);
  void ClickByUser();
  void DblClickByUser();
  void SetExpandedByUser(TreeNode& node, bool expanded);
  // A right click on `node` (none: on no node). Returns the menu the view opens, or none.
  PopupMenu* ContextMenuByUser(TreeNode* node);

  std::function<void(TreeNode* node)> on_change;
  std::function<void()> on_click;
  std::function<void()> on_dbl_click;

  // Called after nodes were added, deleted or reordered.
  [[nodiscard]] Subscription ObserveStructure(std::function<void()> slot) {
    return structure_changed_.Connect(std::move(slot));
  }
  // Called after the text, images, bold state or expansion of one node changed.
  [[nodiscard]] Subscription ObserveNodes(std::function<void(TreeNode&)> slot) {
    return node_changed_.Connect(std::move(slot));
  }

 private:
  friend class TreeNode;
  TreeNode& Append(std::vector<std::unique_ptr<TreeNode>>& siblings, TreeNode* parent, std::string text);
  static void SortLevel(std::vector<std::unique_ptr<TreeNode>>& nodes, const Compare& compare);
  // Removes the selection when it lies in the subtree of `node`.
  void ForgetSelectionIn(const TreeNode& node);
  bool TakesInput() const { return Enabled() && Visible(); }

  std::vector<std::unique_ptr<TreeNode>> nodes_;
  TreeNode* selected_ = nullptr;
  std::string images_;
  std::string state_images_;
  int indent_ = 19;
  bool right_click_select_ = false;
  PopupMenu* popup_menu_ = nullptr;
  Signal<> structure_changed_;
  Signal<TreeNode&> node_changed_;
};

}  // namespace vornik
