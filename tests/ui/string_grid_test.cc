/*
 * Exercises StringGrid as a four-column table with one header row and a select handler that admits
 * only column 0. The tests check which cells can become current, how changing the row count trims
 * texts and moves the current row, and which observer hears cell changes versus layout changes.
 * They also check when a double click reaches its handler. The fixture rebuilds the same two-row
 * grid before each test, so no state carries over between tests.
 */
#include "ui/string_grid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vornik {
namespace {

// A services table: 4 columns, one header row, only column 0 selectable.
class StringGridTest : public ::testing::Test {
 protected:
  StringGridTest() {
    grid_.SetColCount(4);
    grid_.SetFixedCols(0);
    grid_.SetRowCount(2);
    // The handler vetoes a cell by clearing can_select and ignores the row, so row 0 is kept out
    // by being the header, not by this handler.
    grid_.on_select_cell = [](int col, int, bool& can_select) { can_select = col == 0; };
  }

  StringGrid grid_;
};

TEST_F(StringGridTest, OnlyCellsTheHandlerAllowsAndNoHeaderCellBecomeCurrent) {
  grid_.SetRowCount(4);
  EXPECT_EQ(std::pair(grid_.Col(), grid_.Row()), std::pair(0, 1));
  EXPECT_TRUE(grid_.SelectCellByUser(0, 3));
  // Column 2 is refused by the handler.
  EXPECT_FALSE(grid_.SelectCellByUser(2, 2));
  // Row 0 is the header row and cannot become current.
  EXPECT_FALSE(grid_.SelectCellByUser(0, 0));
  // Only rows 0 to 3 exist, so row 4 is refused; none of these refusals moves the current cell, as
  // the next check shows.
  EXPECT_FALSE(grid_.SelectCellByUser(0, 4));
  EXPECT_EQ(std::pair(grid_.Col(), grid_.Row()), std::pair(0, 3));

  // A disabled grid ignores user selection, while SetRow from code still moves the current row.
  grid_.SetEnabled(false);
  EXPECT_FALSE(grid_.SelectCellByUser(0, 2));
  EXPECT_TRUE(grid_.SetRow(2));
  EXPECT_EQ(grid_.Row(), 2);
}

TEST_F(StringGridTest, ShrinkingDropsTheTextsOfLostRowsAndKeepsTheCurrentRowInside) {
  grid_.SetRowCount(4);
  grid_.SetCell(1, 3, "Serial Port");
  ASSERT_TRUE(grid_.SetRow(3));
  // Shrinking from 4 to 3 rows pulls current row 3 back to the new last row, 2.
  grid_.SetRowCount(3);
  EXPECT_EQ(grid_.Row(), 2);
  // Growing again gives row 3 an empty text, not the one it lost.
  grid_.SetRowCount(4);
  EXPECT_EQ(grid_.Cell(1, 3), "");

  // With a single row left, the fixed row count drops to 0 and row 0 becomes current; reading a
  // cell outside the grid yields an empty string.
  grid_.SetRowCount(1);
  EXPECT_EQ(grid_.FixedRows(), 0);
  EXPECT_EQ(grid_.Row(), 0);
  EXPECT_EQ(grid_.Cell(9, 9), "");
}

TEST_F(StringGridTest, CellChangesGoToTheCellObserverAndLayoutChangesToTheOther) {
  std::vector<std::pair<int, int>> cells;
  int changes = 0;
  const Subscription on_cells = grid_.ObserveCells([&](int col, int row) { cells.emplace_back(col, row); });
  const Subscription on_changes = grid_.ObserveChanges([&] { ++changes; });
  grid_.SetCell(0, 0, "vCOM");
  // Writing the same text again, and writing to column 4 of a four-column grid, report nothing, so
  // only one cell notification arrives and the change observer hears none.
  grid_.SetCell(0, 0, "vCOM");
  grid_.SetCell(4, 0, "outside");
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(changes, 0);

  // Each width or sizing change counts once as a layout change: the width, the sizing flag and the
  // user width make three. A column past the end reads width 0.
  grid_.SetColWidth(1, 222);
  grid_.SetColSizing(true);
  grid_.SetColWidthByUser(2, 170);
  EXPECT_EQ(grid_.ColWidth(2), 170);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(grid_.ColWidth(4), 0);
}

TEST_F(StringGridTest, DoubleClickReachesTheHandler) {
  int clicks = 0;
  grid_.on_dbl_click = [&] { ++clicks; };
  grid_.DblClickByUser();
  // After Hide, user double clicks no longer reach on_dbl_click, so only the first one counts.
  grid_.Hide();
  grid_.DblClickByUser();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vornik
