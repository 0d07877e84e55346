/*
 * Checks TreeView and its TreeNode objects on a fixture of two root nodes, the second with two
 * children. The tests cover parent, level and index, attached data, and selection when nodes are
 * deleted or cleared. They also cover stable sorting of every level, node-change notifications and
 * the context menu path, plus PopupMenu rebuilding its items on open. The fixture holds references
 * to nodes owned by the tree, so a test that deletes a node must not use its reference afterwards.
 */
#include "ui/tree_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/popup_menu.h"

namespace vornik {
namespace {

// Collects the texts of one level in order, so sibling order can be compared as a plain list.
std::vector<std::string> Texts(const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  std::vector<std::string> texts;
  for (const auto& node : nodes) texts.push_back(node->Text());
  return texts;
}

class TreeViewTest : public ::testing::Test {
 protected:
  TreeViewTest()
      : zeta_(tree_.Add("Zeta")), anna_(tree_.Add("Anna")), serial_(anna_.AddChild("Serial Port")) {
    anna_.AddChild("Fax");
  }

  TreeView tree_;
  TreeNode& zeta_;
  TreeNode& anna_;
  TreeNode& serial_;
};

TEST_F(TreeViewTest, NodesKnowTheirPlaceAndCarryTheProgramsData) {
  EXPECT_EQ(serial_.Parent(), &anna_);
  EXPECT_EQ(serial_.Level(), 1);
  EXPECT_EQ(anna_.Index(), 1);
  struct Device {
    int id;
  };
  Device device{7};
  anna_.SetData(&device);
  // DataAs<Device*> yields a pointer to the stored Device*, hence the extra dereference; a node
  // with no data set yields nullptr.
  ASSERT_NE(anna_.DataAs<Device*>(), nullptr);
  EXPECT_EQ((*anna_.DataAs<Device*>())->id, 7);
  EXPECT_EQ(zeta_.DataAs<Device*>(), nullptr);
}

TEST_F(TreeViewTest, DeletingTheSelectedNodeOrItsParentLeavesNoSelectionWithoutAnEvent) {
  std::vector<TreeNode*> changes;
  tree_.on_change = [&](TreeNode* node) { changes.push_back(node); };
  tree_.SelectNodeByUser(&serial_);
  EXPECT_TRUE(serial_.Selected());
  // Deleting the parent of the selected node clears the selection but fires no on_change, so only
  // the user selection above was recorded.
  tree_.Delete(anna_);
  EXPECT_EQ(tree_.Selected(), nullptr);
  EXPECT_EQ(Texts(tree_.Nodes()), (std::vector<std::string>{"Zeta"}));
  EXPECT_EQ(changes.size(), 1u);

  tree_.Select(&zeta_);
  zeta_.AddChild("Headset");
  // Deleting the children of the selected node itself leaves it selected; Clear then drops both
  // the nodes and the selection.
  zeta_.DeleteChildren();
  EXPECT_EQ(tree_.Selected(), &zeta_);
  tree_.Clear();
  EXPECT_EQ(tree_.Selected(), nullptr);
  EXPECT_TRUE(tree_.Nodes().empty());
}

TEST_F(TreeViewTest, SortOrdersEveryLevelAndKeepsEqualNodesInOrder) {
  tree_.Add("Anna");
  int structure_changes = 0;
  const Subscription subscription = tree_.ObserveStructure([&] { ++structure_changes; });
  // The comparator returns compare's three-way int, not a bool. The two equal texts keep their
  // insertion order, so the fixture's node stays first, and the whole sort sends one structure
  // notification.
  tree_.Sort([](const TreeNode& a, const TreeNode& b) { return a.Text().compare(b.Text()); });
  EXPECT_EQ(Texts(tree_.Nodes()), (std::vector<std::string>{"Anna", "Anna", "Zeta"}));
  EXPECT_EQ(tree_.Nodes()[0].get(), &anna_);
  EXPECT_EQ(Texts(anna_.Children()), (std::vector<std::string>{"Fax", "Serial Port"}));
  EXPECT_EQ(structure_changes, 1);
}

TEST_F(TreeViewTest, NodeChangesNotifyWithTheNode) {
  std::vector<TreeNode*> changed;
  const Subscription subscription = tree_.ObserveNodes([&](TreeNode& node) { changed.push_back(&node); });
  anna_.SetStateIndex(1);
  // Setting the same state index again sends nothing, which is why anna_ appears only twice in the
  // list below.
  anna_.SetStateIndex(1);
  serial_.SetBold(true);
  serial_.SetText("Serial Port (COM5)");
  anna_.Expand();
  EXPECT_EQ(changed, (std::vector<TreeNode*>{&anna_, &serial_, &serial_, &anna_}));
}

TEST_F(TreeViewTest, RightClickSelectsWhenAskedToAndHandsOverTheMenu) {
  PopupMenu menu;
  tree_.SetPopupMenu(&menu);
  // Without right-click selection, the menu is handed back but the selection stays empty.
  EXPECT_EQ(tree_.ContextMenuByUser(&zeta_), &menu);
  EXPECT_EQ(tree_.Selected(), nullptr);
  tree_.SetRightClickSelect(true);
  tree_.ContextMenuByUser(&zeta_);
  EXPECT_EQ(tree_.Selected(), &zeta_);
}

TEST(PopupMenuTest, OpeningLetsTheProgramRebuildTheItemsAndOnlyUsableItemsRun) {
  PopupMenu menu;
  std::vector<std::string> ran;
  menu.on_popup = [&] {
    menu.Clear();
    // Items here are text, two flags and an action; the final check shows that the item with its
    // first flag false and the "-" item do not run.
    menu.Add({"Installieren", false, true, [&] { ran.push_back("install"); }});
    menu.Add({"-", true, true, [&] { ran.push_back("separator"); }});
    menu.Add({"Details", true, true, [&] { ran.push_back("details"); }});
  };
  // This item is discarded when OpenByUser runs on_popup, which clears the menu first; clicking
  // index 3, past the three rebuilt items, does nothing.
  menu.Add({"alt", true, true, nullptr});
  menu.OpenByUser();
  ASSERT_EQ(menu.Items().size(), 3u);
  for (std::size_t i = 0; i < 4; ++i) menu.ClickItem(i);
  EXPECT_EQ(ran, (std::vector<std::string>{"details"}));
}

}  // namespace
}  // namespace vornik
