/*
 * Keeps the grid's texts as a vector of rows, each sized to the column count, and keeps one width
 * per column; the row count is the size of that vector. Every setter clamps its input and returns
 * early when nothing would change. Text changes are reported through cell_changed_ with the cell's
 * position, and every other change through NotifyChanged. Changes to the counts end in
 * KeepCurrentSelectable, so the fixed counts and the current cell stay in range. The user-input
 * entry points go through the same setters, but only while the control is enabled and visible.
 */
#include "ui/string_grid.h"

#include <algorithm>

namespace vornik {

// Members are built in declaration order, so default_col_width_ already holds 64 when col_widths_
// is filled. Five rows of five empty cells match col_count_'s starting 5, which Inside and
// ColWidth rely on.
StringGrid::StringGrid(std::string name)
    : Control(std::move(name)),
      rows_(5, std::vector<std::string>(5)),
      col_widths_(5, default_col_width_) {}

bool StringGrid::Inside(int col, int row) const {
  return col >= 0 && col < col_count_ && row >= 0 && row < RowCount();
}

// The fixed counts are clamped first because they are the lower bounds for col_ and row_. With 1
// column left, fixed_cols_ becomes clamp(1, 0, 0) = 0 and col_ becomes clamp(col_, 0, 0) = 0.
void StringGrid::KeepCurrentSelectable() {
  fixed_cols_ = std::clamp(fixed_cols_, 0, col_count_ - 1);
  fixed_rows_ = std::clamp(fixed_rows_, 0, RowCount() - 1);
  col_ = std::clamp(col_, fixed_cols_, col_count_ - 1);
  row_ = std::clamp(row_, fixed_rows_, RowCount() - 1);
}

void StringGrid::SetColCount(int count) {
  // At least one column keeps col_count_ - 1 non-negative, which std::clamp needs in order to have
  // lo <= hi.
  count = std::max(count, 1);
  if (count == col_count_) return;
  col_count_ = count;
  // Each row gains empty texts or loses its trailing cells, so every row stays col_count_ long.
  for (auto& row : rows_) row.resize(static_cast<std::size_t>(count));
  // New columns take the current default width, and existing widths are kept.
  col_widths_.resize(static_cast<std::size_t>(count), default_col_width_);
  KeepCurrentSelectable();
  NotifyChanged();
}

void StringGrid::SetRowCount(int count) {
  count = std::max(count, 1);
  if (count == RowCount()) return;
  // Added rows get col_count_ empty cells so they match the existing rows.
  rows_.resize(static_cast<std::size_t>(count), std::vector<std::string>(static_cast<std::size_t>(col_count_)));
  KeepCurrentSelectable();
  NotifyChanged();
}

void StringGrid::SetFixedCols(int count) {
  // With 5 columns, SetFixedCols(9) stores 4, which leaves column 4 as the only selectable column.
  count = std::clamp(count, 0, col_count_ - 1);
  if (count == fixed_cols_) return;
  fixed_cols_ = count;
  // The current column jumps to the first selectable column even if it already lay beyond it, and
  // on_select_cell is not asked.
  col_ = count;
  NotifyChanged();
}

void StringGrid::SetFixedRows(int count) {
  count = std::clamp(count, 0, RowCount() - 1);
  if (count == fixed_rows_) return;
  fixed_rows_ = count;
  row_ = count;
  NotifyChanged();
}

const std::string& StringGrid::Cell(int col, int row) const {
  // A function-local static gives out-of-range reads a reference that stays valid after the call
  // returns.
  static const std::string kNone;
  if (!Inside(col, row)) return kNone;
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void StringGrid::SetCell(int col, int row, std::string text) {
  if (!Inside(col, row)) return;
  std::string& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  if (cell == text) return;
  cell = std::move(text);
  // Only cell_changed_ is emitted here; NotifyChanged is not called.
  cell_changed_.Emit(col, row);
}

void StringGrid::SetDefaultColWidth(int width) {
  width = std::max(width, 0);
  // The early return needs both the same default and every column already at it. After
  // SetColWidth(2, 100), calling SetDefaultColWidth(64) still resets column 2 to 64.
  if (width == default_col_width_ &&
      std::all_of(col_widths_.begin(), col_widths_.end(), [width](int w) { return w == width; })) {
    return;
  }
  default_col_width_ = width;
  std::fill(col_widths_.begin(), col_widths_.end(), width);
  NotifyChanged();
}

int StringGrid::ColWidth(int col) const {
  return col >= 0 && col < col_count_ ? col_widths_[static_cast<std::size_t>(col)] : 0;
}

void StringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= col_count_) return;
  width = std::max(width, 0);
  int& stored = col_widths_[static_cast<std::size_t>(col)];
  if (stored == width) return;
  stored = width;
  NotifyChanged();
}

void StringGrid::SetDefaultRowHeight(int height) {
  height = std::max(height, 0);
  if (height == default_row_height_) return;
  default_row_height_ = height;
  NotifyChanged();
}

void StringGrid::SetColSizing(bool sizing) {
  if (sizing == col_sizing_) return;
  col_sizing_ = sizing;
  NotifyChanged();
}

bool StringGrid::SelectCell(int col, int row) {
  // Header cells and cells outside the grid are refused before the handler is asked.
  if (col < fixed_cols_ || col >= col_count_ || row < fixed_rows_ || row >= RowCount()) return false;
  // Choosing the current cell again reports success without asking on_select_cell and without
  // notifying.
  if (col == col_ && row == row_) return true;
  bool can_select = true;
  // The handler is copied before the call, so it can reassign on_select_cell while it runs;
  // clearing can_select vetoes the move.
  if (const auto handler = on_select_cell) handler(col, row, can_select);
  if (!can_select) return false;
  col_ = col;
  row_ = row;
  NotifyChanged();
  return true;
}

bool StringGrid::SelectCellByUser(int col, int row) { return TakesInput() && SelectCell(col, row); }

void StringGrid::SetColWidthByUser(int col, int width) {
  // col_sizing_ limits only the user's dragging; the program's SetColWidth ignores it.
  if (TakesInput() && col_sizing_) SetColWidth(col, width);
}

void StringGrid::DblClickByUser() {
  if (TakesInput()) Fire(on_dbl_click);
}

}  // namespace vornik
