/*
 * Holds one node's attributes. Each setter compares the new value, stores it and reports it
 * through its tree's node_changed_ signal. Adding and removing children goes through the owning
 * TreeView, which builds nodes, emits structure_changed_ and keeps its selection pointer valid.
 * Position queries walk parent_ links or search the sibling list.
 */
#include "ui/tree_node.h"

#include "ui/tree_view.h"

namespace vornik {

TreeNode::TreeNode(TreeView& tree, TreeNode* parent, std::string text)
    : tree_(tree), parent_(parent), text_(std::move(text)) {}

TreeNode::~TreeNode() = default;

void TreeNode::Changed() { tree_.node_changed_.Emit(*this); }

void TreeNode::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void TreeNode::SetImageIndex(int index) {
  if (index == image_index_) return;
  image_index_ = index;
  Changed();
}

void TreeNode::SetSelectedIndex(int index) {
  if (index == selected_index_) return;
  selected_index_ = index;
  Changed();
}

void TreeNode::SetStateIndex(int index) {
  if (index == state_index_) return;
  state_index_ = index;
  Changed();
}

void TreeNode::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  Changed();
}

void TreeNode::SetExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  Changed();
}

int TreeNode::Level() const {
  int level = 0;
  // Counts ancestors: a top-level node gives 0, and a child of one gives 1.
  for (const TreeNode* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

int TreeNode::Index() const {
  // Top-level nodes live in the tree's own list, not under a parent.
  const auto& siblings = parent_ == nullptr ? tree_.Nodes() : parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

bool TreeNode::Selected() const { return tree_.Selected() == this; }

TreeNode& TreeNode::AddChild(std::string text) { return tree_.Append(children_, this, std::move(text)); }

void TreeNode::DeleteChildren() {
  if (children_.empty()) return;
  // The selection is dropped for each child's subtree before clear() destroys the nodes, so the
  // tree's selected_ never points at a freed node.
  for (const auto& child : children_) tree_.ForgetSelectionIn(*child);
  children_.clear();
  // One structure event covers the whole batch, and none is sent when there were no children.
  tree_.structure_changed_.Emit();
}

}  // namespace vornik
