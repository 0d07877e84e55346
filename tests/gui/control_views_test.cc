/*
 * Checks that a FormView built over a MainForm model shows its page control, string grid, tree
 * view and animation as Qt widgets, and that what the user does in those widgets comes back to the
 * model. The fixture first builds the view with TestImages and TestImageNames as its picture
 * lookups, then finds the widgets by the model controls' names, and shows the form. The tests
 * expect model changes made after that to reach the widgets at once. They also expect clicks,
 * keys, context menus and accessibility queries on the widgets to reach the model's state and its
 * on_ callbacks.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "gui/form_view.h"
#include "platform/codepage.h"
#include "qt_app_fixture.h"
#include "ui/animate.h"
#include "ui/form.h"
#include "ui/page_control.h"
#include "ui/popup_menu.h"
#include "ui/string_grid.h"
#include "ui/tree_view.h"

namespace vornik {
namespace {

// Builds a 16 by 16 icon of one flat colour, so that a test can tell from one pixel which image
// list an icon came from.
QIcon Square(QColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// The program's images stand-in: image lists with named colours.
QIcon TestImages(const std::string& list, int index) {
  // Only index 1 of the state list has a picture, drawn green; index 1 is the state the tree tests
  // give a node.
  if (list == "ILStates" && index == 1) return Square(Qt::green);
  // Any index of zero or more in the icon list gives the same blue square, so an image index only
  // decides whether an icon appears, not which one; a negative index gives a null icon.
  if (list == "ILCoDIcons" && index >= 0) return Square(Qt::blue);
  return {};
}

// Gives the names that screen readers speak for pictures; only the two entries below have a name.
std::string TestImageNames(const std::string& list, int index) {
  if (list == "ILStates" && index == 1) return "verbunden";
  if (list == "ILCoDIcons" && index == 3) return "Laptop";
  return {};
}

// A main-window-like form: pages with a services grid and a device tree.
class MainForm : public Form {
 public:
  // SetCell takes the column first and then the row, so row 0 holds the three header texts and
  // COM5 and COM6 go down column 0 in rows 1 and 2.
  MainForm() {
    SetBounds({0, 0, 574, 420});
    pages.SetAlign(Align::kClient);
    Add(pages);
    // The pages take their tab icons from the icon list; the second page's index 5 is not
    // negative, so its tab gets the blue square.
    pages.SetImages("ILCoDIcons");
    environment.SetCaption("Bluetooth Umgebung");
    pages.AddPage(environment);
    remote.SetCaption("Fremde Dienste");
    remote.SetImageIndex(5);
    pages.AddPage(remote);
    tree.SetAlign(Align::kClient);
    tree.SetImages("ILCoDIcons");
    tree.SetStateImages("ILStates");
    environment.Add(tree);
    grid.SetBounds({0, 0, 520, 300});
    grid.SetColCount(4);
    // With no fixed columns and the one fixed row the tests expect, model row 0 becomes the view's
    // horizontal header and the view shows RowCount minus one rows.
    grid.SetFixedCols(0);
    grid.SetRowCount(3);
    grid.SetCell(0, 0, "vCOM");
    grid.SetCell(1, 0, "Dienstname");
    grid.SetCell(2, 0, Ansi("Gerätename"));
    grid.SetCell(0, 1, "COM5");
    grid.SetCell(0, 2, "COM6");
    // Only cells in column 0 may be selected; a click anywhere else is refused and the current
    // cell stays where it was.
    grid.on_select_cell = [](int col, int, bool& can_select) { can_select = col == 0; };
    remote.Add(grid);
  }

  // Each control's name becomes the objectName of its Qt widget, which the fixture's findChild
  // calls look for.
  PageControl pages{"PageControl1"};
  TabSheet environment{"TSEnvironment"};
  TabSheet remote{"TSRemote"};
  TreeView tree{"TreeView"};
  StringGrid grid{"SGRemoteServices"};
};

class ControlViewsTest : public QtAppTest {
 protected:
  // Members are built in declaration order, so view_ and the widget lookups after it exist before
  // this body shows the form.
  ControlViewsTest() { form_.Show(); }

  MainForm form_;
  FormView view_{form_, ViewContext{TestImages, TestImageNames}};
  // A null pointer here means the view made no widget of that type with that name.
  QTabWidget* tabs_ = view_.findChild<QTabWidget*>("PageControl1");
  QTreeWidget* tree_ = view_.findChild<QTreeWidget*>("TreeView");
  QTableView* grid_ = view_.findChild<QTableView*>("SGRemoteServices");
};

TEST_F(ControlViewsTest, TabsFollowThePagesAndTheUsersChoiceReachesTheModel) {
  ASSERT_NE(tabs_, nullptr);
  EXPECT_EQ(tabs_->count(), 2);
  EXPECT_EQ(tabs_->tabText(1), "Fremde Dienste");
  EXPECT_FALSE(tabs_->tabIcon(1).isNull());
  EXPECT_EQ(tabs_->currentIndex(), 0);

  int changes = 0;
  form_.pages.on_change = [&] { ++changes; };
  // A click on the second tab must reach the model as a page change and fire on_change exactly
  // once.
  QTest::mouseClick(tabs_->tabBar(), Qt::LeftButton, {}, tabs_->tabBar()->tabRect(1).center());
  EXPECT_EQ(form_.pages.ActivePage(), &form_.remote);
  EXPECT_EQ(changes, 1);

  // Hiding the first tab keeps it in the widget, so count stays 2, and the Ansi caption is shown
  // converted back to Unicode.
  form_.environment.SetTabVisible(false);
  form_.remote.SetCaption(Ansi("Geräte"));
  EXPECT_FALSE(tabs_->isTabVisible(0));
  EXPECT_EQ(tabs_->tabText(1), QString::fromUtf8("Geräte"));
  {
    // A page inserted at 0 shows as the first tab. Its destruction at the end of this block
    // removes that tab again, so the current tab, the second page, moves back from index 2 to 1.
    TabSheet info("TSInfo");
    info.SetCaption("Info");
    form_.pages.InsertPage(info, 0);
    EXPECT_EQ(tabs_->tabText(0), "Info");
  }
  EXPECT_EQ(tabs_->count(), 2);
  EXPECT_EQ(tabs_->currentIndex(), 1);
  // Runs the deferred deletions still queued while the fixture's QApplication exists, because a
  // QApplication drops its posted events when it ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ControlViewsTest, ThePagesSizeReachesItsAlignedControls) {
  ASSERT_NE(tree_, nullptr);
  const QWidget* page = tree_->parentWidget();
  // The tree is aligned to fill its page, so its geometry must equal the page widget's rect, and
  // the model's page width must match what the tab widget laid out.
  EXPECT_EQ(form_.environment.Bounds().width, page->width());
  EXPECT_EQ(tree_->geometry(), page->rect());
}

TEST_F(ControlViewsTest, TheGridShowsHeadersAndCellsAndKeepsTheCurrentCellWhereTheModelSays) {
  // The grid sits on the second page, which is made current before the widget is checked.
  form_.pages.SetActivePage(&form_.remote);
  ASSERT_NE(grid_, nullptr);
  // Three model rows minus the one header row leave two view rows, and view row 1 is model row 2,
  // which holds COM6.
  EXPECT_EQ(grid_->model()->rowCount(), 2);
  EXPECT_EQ(grid_->model()->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Gerätename"));
  EXPECT_EQ(grid_->model()->index(1, 0).data().toString(), "COM6");

  // Model cell at column 1, row 2 shows at view row 1, column 1.
  form_.grid.SetCell(1, 2, "Serial Port");
  EXPECT_EQ(grid_->model()->index(1, 1).data().toString(), "Serial Port");
  form_.grid.SetColWidth(1, 222);
  EXPECT_EQ(grid_->horizontalHeader()->sectionSize(1), 222);

  const auto click = [this](int row, int col) {
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(grid_->model()->index(row, col)).center());
  };
  // View cell (1, 0) may be selected, so the model's Row becomes 2, the view row plus the header
  // row.
  click(1, 0);
  EXPECT_EQ(form_.grid.Row(), 2);
  // on_select_cell refuses column 2, so the model's row, the view's current index and its
  // selection all stay on view cell (1, 0).
  click(0, 2);
  EXPECT_EQ(form_.grid.Row(), 2);
  EXPECT_EQ(grid_->currentIndex(), grid_->model()->index(1, 0));
  EXPECT_EQ(grid_->selectionModel()->selectedIndexes(), QModelIndexList{grid_->model()->index(1, 0)});

  // Setting model row 4 after growing the grid moves the view's current index to view row 3, again
  // one less than the model row.
  form_.grid.SetRowCount(5);
  form_.grid.SetRow(4);
  EXPECT_EQ(grid_->currentIndex(), grid_->model()->index(3, 0));
}

TEST_F(ControlViewsTest, EnterOnAGridOrTreeActsAsADoubleClick) {
  int grid_opens = 0;
  int tree_opens = 0;
  form_.grid.on_dbl_click = [&] { ++grid_opens; };
  form_.tree.on_dbl_click = [&] { ++tree_opens; };
  form_.tree.Add("Anna (00-0A-3A-12-34-56)");
  QTest::keyClick(tree_, Qt::Key_Return);
  EXPECT_EQ(tree_opens, 1);
  form_.pages.SetActivePage(&form_.remote);
  // Both the keypad's Enter and Return count as a double click; Return with Shift held does not.
  QTest::keyClick(grid_, Qt::Key_Enter);
  EXPECT_EQ(grid_opens, 1);
  QTest::keyClick(grid_, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(grid_opens, 1) << "only the plain key";
}

TEST_F(ControlViewsTest, ControlsAreNamedForScreenReaders) {
  ASSERT_NE(grid_, nullptr);
  // With no spoken name set, the accessible name is the control's kind followed by the caption of
  // its page; SetSpokenName then replaces it whole.
  EXPECT_EQ(grid_->accessibleName(), "Tabelle Fremde Dienste");
  EXPECT_EQ(tree_->accessibleName(), "Baumansicht Bluetooth Umgebung");
  form_.grid.SetSpokenName("Installierte Dienste");
  EXPECT_EQ(grid_->accessibleName(), "Installierte Dienste");
}

// A header of several lines is drawn line under line and spoken as one line; an empty one is
// spoken as nothing.
TEST_F(ControlViewsTest, ColumnHeadersAreSpokenWithoutLineBreaks) {
  // Rows 0 and 1 now form the header. Column 0's second header line is emptied, column 1 gets
  // "Name" as a second line, and column 3 has no header text at all.
  form_.grid.SetFixedRows(2);
  form_.grid.SetCell(0, 1, "");
  form_.grid.SetCell(1, 1, "Name");
  form_.grid.SetCell(3, 0, "");
  form_.pages.SetActivePage(&form_.remote);
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->tableCellInterface(), nullptr);
  QStringList spoken;
  // Asks the first data cell of each column for its header cell, as a screen reader's bridge
  // would.
  for (int col = 0; col < 4; ++col) {
    const QList<QAccessibleInterface*> headers = table->tableInterface()->cellAt(0, col)->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    spoken.push_back(headers.front()->text(QAccessible::Name));
    // Qt hands the header over unregistered, for the caller to free (its bridge registers it).
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(headers.front()));
  }
  // Header lines are joined with a space for speech and empty lines are left out, so column 0 says
  // only vCOM and column 3 says nothing, while the header data keeps the line break.
  EXPECT_EQ(spoken, (QStringList{"vCOM", "Dienstname Name", QString::fromUtf8("Gerätename"), ""}));
  EXPECT_EQ(grid_->model()->headerData(1, Qt::Horizontal).toString(), "Dienstname\nName");
}

TEST_F(ControlViewsTest, AnAnimationPlaysWhileActiveAndRestsOnItsStopFrame) {
  Animate clip("Animate1", AnimationClip::kFindFolder, 15);
  clip.SetBounds({90, 88, 80, 50});
  form_.environment.Add(clip);
  auto* view = view_.findChild<QLabel*>("Animate1");
  ASSERT_NE(view, nullptr);
  const auto picture = [view] { return view->pixmap().toImage(); };
  // Before the clip is active, the label shows a still picture, its stop frame, which must be a
  // real image.
  const QImage stop_frame = picture();
  ASSERT_FALSE(stop_frame.isNull());
  EXPECT_EQ(view->accessibleName(), "Animation Bluetooth Umgebung");

  // Activating the clip shows a picture other than the stop frame at once, and within two seconds
  // the picture changes again, so frames move on by themselves.
  clip.SetActive(true);
  const QImage first = picture();
  EXPECT_NE(first, stop_frame);
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture() != first; }, 2000)) << "the clip moves on";
  clip.SetActive(false);
  // Deactivating puts exactly the stop frame back.
  EXPECT_EQ(picture(), stop_frame);
  // Takes the clip off its page before it goes out of scope, then runs queued deferred deletions
  // while the fixture's QApplication still exists.
  form_.environment.Remove(clip);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ControlViewsTest, TheTreeShowsNodesAndUserSelectionAndContextMenuReachTheModel) {
  ASSERT_NE(tree_, nullptr);
  TreeNode& device = form_.tree.Add("Anna (00-0A-3A-12-34-56)");
  device.SetImageIndex(3);
  TreeNode& service = device.AddChild("Serial Port");
  device.Expand();
  ASSERT_EQ(tree_->topLevelItemCount(), 1);
  QTreeWidgetItem* item = tree_->topLevelItem(0);
  EXPECT_TRUE(item->isExpanded());
  EXPECT_EQ(item->child(0)->text(0), "Serial Port");

  service.SetText("Serial Port (COM5)");
  service.SetBold(true);
  // The state picture and the node image are drawn side by side in one 32 by 16 icon: the state on
  // the left (green at x 4) and the image on the right (blue at x 20).
  device.SetStateIndex(1);
  EXPECT_EQ(item->child(0)->text(0), "Serial Port (COM5)");
  EXPECT_TRUE(item->child(0)->font(0).bold());
  const QImage icon = item->icon(0).pixmap(32, 16).toImage();
  EXPECT_EQ(icon.pixelColor(4, 8), QColor(Qt::green));
  EXPECT_EQ(icon.pixelColor(20, 8), QColor(Qt::blue));

  std::vector<TreeNode*> changes;
  form_.tree.on_change = [&](TreeNode* node) { changes.push_back(node); };
  // A user's click and the model's Select both fire on_change, in that order, and Select also
  // moves the widget's current item.
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, tree_->visualItemRect(item->child(0)).center());
  EXPECT_EQ(form_.tree.Selected(), &service);
  form_.tree.Select(&device);
  EXPECT_EQ(tree_->currentItem(), item);
  EXPECT_EQ(changes, (std::vector<TreeNode*>{&service, &device}));

  PopupMenu menu;
  std::vector<std::string> ran;
  // on_popup rebuilds the items each time the menu opens; the test expects one Down key and Return
  // to run Details, so keyboard selection passes over the first item and the separator.
  menu.on_popup = [&] {
    menu.Clear();
    menu.Add({"Installieren", false, true, [&] { ran.push_back("install"); }});
    menu.Add({"-", true, true, nullptr});
    menu.Add({"Details", true, true, [&] { ran.push_back("details:" + form_.tree.Selected()->Text()); }});
  };
  form_.tree.SetPopupMenu(&menu);
  // With right-click select on, the right click selects the child even though Select had moved the
  // selection to the device, which is why Details reports the child's text.
  form_.tree.SetRightClickSelect(true);
  // sendEvent below returns only after the menu closes, so the keys are sent from a timer that
  // fires inside the menu's own loop.
  WhenIdle([] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  const QPoint at = tree_->visualItemRect(item->child(0)).center();
  // Sends the context menu event straight to the viewport at the child's centre, with the matching
  // global position, as a right mouse click would.
  QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, tree_->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree_->viewport(), &right_click);
  EXPECT_EQ(ran, (std::vector<std::string>{"details:Serial Port (COM5)"}));
}

// A screen reader says what a node's pictures show, and the menu key opens the current node's
// menu as the right mouse button opens the menu of the node under it.
TEST_F(ControlViewsTest, TheTreeNamesItsPicturesAndTheMenuKeyOpensTheCurrentNodesMenu) {
  ASSERT_NE(tree_, nullptr);
  TreeNode& device = form_.tree.Add("Anna (00-0A-3A-12-34-56)");
  device.SetImageIndex(3);
  TreeNode& service = device.AddChild("Serial Port");
  service.SetImageIndex(7);
  device.Expand();
  QTreeWidgetItem* item = tree_->topLevelItem(0);
  // A node's accessible description names its image through TestImageNames, and adds the state
  // picture's name after a comma once a state is set; the child's image 7 has no name, so its
  // description is empty.
  EXPECT_EQ(item->data(0, Qt::AccessibleDescriptionRole).toString(), "Laptop");
  device.SetStateIndex(1);
  EXPECT_EQ(item->data(0, Qt::AccessibleDescriptionRole).toString(), "Laptop, verbunden");
  EXPECT_EQ(item->child(0)->data(0, Qt::AccessibleDescriptionRole).toString(), "");

  PopupMenu menu;
  std::vector<std::string> ran;
  menu.on_popup = [&] {
    menu.Clear();
    menu.Add({"Details", true, true, [&] { ran.push_back("details:" + form_.tree.Selected()->Text()); }});
  };
  form_.tree.SetPopupMenu(&menu);
  // Right-click select stays off here, so the menu must open for the node chosen in the model.
  form_.tree.Select(&service);
  WhenIdle([] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  // The keyboard's event may carry a point where no node is.
  const QPoint middle = tree_->viewport()->rect().bottomRight() - QPoint(2, 2);
  // A Keyboard event makes the view use the current node rather than the node at the point, so
  // Details reports the selected child.
  QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, middle, tree_->viewport()->mapToGlobal(middle));
  QApplication::sendEvent(tree_->viewport(), &menu_key);
  EXPECT_EQ(ran, (std::vector<std::string>{"details:Serial Port"}));
}

}  // namespace
}  // namespace vornik
