/*
 * Owns the top-level nodes in a vector of unique_ptr, and each node owns its children, so erasing
 * a node frees its whole subtree. selected_ is a plain pointer, so each path that destroys nodes
 * first clears it through ForgetSelectionIn or directly. Structural edits emit structure_changed_,
 * while selection and display settings call NotifyChanged. User-input entry points act only while
 * the control is enabled and visible.
 */
#include "ui/tree_view.h"

#include <algorithm>

namespace vornik {

// Each level is sorted stably and then each node's children are sorted recursively. Only a
// negative result counts as "before", so 0 and positive results keep the nodes' existing order.
void TreeView::SortLevel(std::vector<std::unique_ptr<TreeNode>>& nodes, const Compare& compare) {
  std::stable_sort(nodes.begin(), nodes.end(),
                   [&compare](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
  for (const auto& node : nodes) SortLevel(node->children_, compare);
}

TreeView::~TreeView() {
  // The selection is dropped before the nodes are destroyed, with no NotifyChanged and no
  // on_change.
  selected_ = nullptr;
  nodes_.clear();
}

TreeNode& TreeView::Append(std::vector<std::unique_ptr<TreeNode>>& siblings, TreeNode* parent,
                           std::string text) {
  // TreeNode's constructor is private and TreeView is its friend, which is why the node is built
  // with new here.
  siblings.push_back(std::unique_ptr<TreeNode>(new TreeNode(*this, parent, std::move(text))));
  // The reference stays valid when the vector grows, because the node itself lives on the heap.
  TreeNode& node = *siblings.back();
  structure_changed_.Emit();
  return node;
}

TreeNode& TreeView::Add(std::string text) { return Append(nodes_, nullptr, std::move(text)); }

void TreeView::ForgetSelectionIn(const TreeNode& node) {
  // Walks up from the selected node to its root; meeting `node` on the way means the selection
  // lies inside node's subtree.
  for (const TreeNode* n = selected_; n != nullptr; n = n->Parent()) {
    if (n == &node) {
      selected_ = nullptr;
      NotifyChanged();
      return;
    }
  }
}

void TreeView::Delete(TreeNode& node) {
  // Nodes of another tree are ignored.
  if (&node.Tree() != this) return;
  // The selection is forgotten before the erase so selected_ never dangles.
  ForgetSelectionIn(node);
  auto& siblings = node.Parent() == nullptr ? nodes_ : node.Parent()->children_;
  std::erase_if(siblings, [&node](const auto& n) { return n.get() == &node; });
  structure_changed_.Emit();
}

void TreeView::Clear() {
  if (nodes_.empty()) return;
  // A lost selection is notified, but on_change is not called, as in Delete.
  if (selected_ != nullptr) {
    selected_ = nullptr;
    NotifyChanged();
  }
  nodes_.clear();
  structure_changed_.Emit();
}

void TreeView::Select(TreeNode* node) {
  // Choosing the current selection again or a node of another tree does nothing.
  if (node == selected_ || (node != nullptr && &node->Tree() != this)) return;
  selected_ = node;
  NotifyChanged();
  // on_change is copied and called after NotifyChanged, with nullptr when the selection was
  // cleared.
  if (const auto handler = on_change) handler(node);
}

void TreeView::Sort(const Compare& compare) {
  SortLevel(nodes_, compare);
  structure_changed_.Emit();
}

void TreeView::SetImages(std::string image_list) {
  if (image_list == images_) return;
  images_ = std::move(image_list);
  NotifyChanged();
}

void TreeView::SetStateImages(std::string image_list) {
  if (image_list == state_images_) return;
  state_images_ = std::move(image_list);
  NotifyChanged();
}

void TreeView::SetIndent(int indent) {
  if (indent == indent_) return;
  indent_ = indent;
  NotifyChanged();
}

void TreeView::SetRightClickSelect(bool select) {
  if (select == right_click_select_) return;
  right_click_select_ = select;
  NotifyChanged();
}

void TreeView::SelectNodeByUser(TreeNode* node) {
  if (TakesInput()) Select(node);
}

void TreeView::ClickByUser() {
  if (TakesInput()) Fire(on_click);
}

void TreeView::DblClickByUser() {
  if (TakesInput()) Fire(on_dbl_click);
}

void TreeView::SetExpandedByUser(TreeNode& node, bool expanded) {
  if (TakesInput() && &node.Tree() == this) node.SetExpanded(expanded);
}

PopupMenu* TreeView::ContextMenuByUser(TreeNode* node) {
  if (!TakesInput()) return nullptr;
  // Selecting here can fire on_change before the menu is returned.
  if (right_click_select_ && node != nullptr) Select(node);
  return popup_menu_;
}

}  // namespace vornik
