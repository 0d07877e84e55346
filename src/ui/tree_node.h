#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace vornik {

class TreeView;

// One node of a TreeView: its ANSI text, images and the program's data. A node is made and
// destroyed only by its tree; it owns its children. Image indexes of -1 show no image.
//
// User-interface thread only.
class TreeNode {
 public:
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;
  ~TreeNode();

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);
  // The image shown while the node is selected.
  int SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(int index);
  // The image of the tree's state image list, left of the image.
  int StateIndex() const { return state_index_; }
  void SetStateIndex(int index);
  // Drawn in the bold variant of the tree's font.
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);
  void Expand() { SetExpanded(true); }
  void Collapse() { SetExpanded(false); }

  // What the program attaches to the node (not shown). T is the exact stored type.
  void SetData(std::any data) { data_ = std::move(data); }
  template <typename T>
  T* DataAs() {
    return std::any_cast<T>(&data_);
  }

  TreeView& Tree() const { return tree_; }
  TreeNode* Parent() const { return parent_; }
  // 0 for a top-level node.
  int Level() const;
  // Position among its siblings.
  int Index() const;
  bool Selected() const;

  const std::vector<std::unique_ptr<TreeNode>>& Children() const { return children_; }
  TreeNode& AddChild(std::string text);
  void DeleteChildren();

 private:
  friend class TreeView;
  TreeNode(TreeView& tree, TreeNode* parent, std::string text);
  void Changed();

  TreeView& tree_;
  TreeNode* parent_;
  std::string text_;
  int image_index_ = -1;
  int selected_index_ = -1;
  int state_index_ = -1;
  bool bold_ = false;
  bool expanded_ = false;
  std::any data_;
  std::vector<std::unique_ptr<TreeNode>> children_;
};

}  // namespace vornik
