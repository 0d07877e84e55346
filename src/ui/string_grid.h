#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace vornik {

// A grid of ANSI texts; the grid owns its rows. The first FixedRows() rows and FixedCols()
// columns are headers that cannot be selected. The current cell (Col(), Row()) always lies in the
// selectable part; on_select_cell decides whether a cell may become current.
//
// User-interface thread only. on_select_cell must not destroy the grid.
class StringGrid : public Control {
 public:
  // The toolkit's defaults: 5 × 5 cells, one fixed row and column, columns 64 and rows 24 pixels.
  explicit StringGrid(std::string name = {});

  int ColCount() const { return col_count_; }
  // At least 1; fixed columns that no longer fit become selectable.
  void SetColCount(int count);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // At least 1; rows beyond the new count are dropped with their texts.
  void SetRowCount(int count);
  int FixedCols() const { return fixed_cols_; }
  // Clamped to leave one selectable column; the current cell moves to the first selectable column.
  void SetFixedCols(int count);
  int FixedRows() const { return fixed_rows_; }
  // Clamped to leave one selectable row; the current cell moves to the first selectable row.
  void SetFixedRows(int count);

  // Empty outside the grid.
  const std::string& Cell(int col, int row) const;
  // Ignored outside the grid.
  void SetCell(int col, int row, std::string text);

  int DefaultColWidth() const { return default_col_width_; }
  // Every column takes the new width.
  void SetDefaultColWidth(int width);
  // 0 outside the grid.
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(int height);
  // Whether the user may drag column borders.
  bool ColSizing() const { return col_sizing_; }
  void SetColSizing(bool sizing);

  int Col() const { return col_; }
  int Row() const { return row_; }
  // Makes the cell current if it is selectable and on_select_cell allows it; true when it is the
  // current cell afterwards.
  bool SelectCell(int col, int row);
  bool SetRow(int row) { return SelectCell(col_, row); }
  bool SetCol(int col) { return SelectCell(col, row_); }

  // User input; nothing while disabled or hidden.
  bool SelectCellByUser(int col, int row);
  void SetColWidthByUser(int col, int width);
  void DblClickByUser();

  std::function<void(int col, int row, bool& can_select)> on_select_cell;
  std::function<void()> on_dbl_click;

  // Called after the text of one cell changed; every other change goes to ObserveChanges.
  [[nodiscard]] Subscription ObserveCells(std::function<void(int col, int row)> slot) {
    return cell_changed_.Connect(std::move(slot));
  }

 private:
  bool Inside(int col, int row) const;
  bool TakesInput() const { return Enabled() && Visible(); }
  // Keeps the current cell in the selectable part after a change of counts.
  void KeepCurrentSelectable();

  int col_count_ = 5;
  std::vector<std::vector<std::string>> rows_;
  int fixed_cols_ = 1;
  int fixed_rows_ = 1;
  int default_col_width_ = 64;
  std::vector<int> col_widths_;
  int default_row_height_ = 24;
  bool col_sizing_ = false;
  int col_ = 1;
  int row_ = 1;
  Signal<int, int> cell_changed_;
};

}  // namespace vornik
