/*
 * Grid operations shared by the service tables, whose rows from 1 hold a port in column 0 and its
 * service in column 1 below a header row 0.
 */
#include "ports/services.h"

#include "ui/button.h"
#include "ui/string_grid.h"

namespace vornik {

TServices::TServices(StringGrid& grid, Button& primary_button, int screen_width)
    : grid_(grid), primary_button_(primary_button) {
  primary_button_.SetEnabled(false);
  grid_.SetColWidth(grid_.ColCount() - 1, screen_width);
}

void TServices::DeleteRow(int row) {
  const int last = grid_.RowCount() - 1;
  for (int r = row; r < last; ++r) {
    for (int col = 0; col < grid_.ColCount(); ++col) grid_.SetCell(col, r, grid_.Cell(col, r + 1));
  }
  for (int col = 0; col < grid_.ColCount(); ++col) grid_.SetCell(col, last, {});
  // Never below 2 rows, so a header and one blank row remain: deleting row 1 of a 2-row grid only
  // clears it, while in a 3-row grid row 2 moves up to row 1 and the grid shrinks to 2.
  if (grid_.RowCount() > 2) grid_.SetRowCount(grid_.RowCount() - 1);
}

bool TServices::DeleteRowOfPort(std::string_view port) {
  const int row = FindRowOfPort(port);
  if (row < 0) return false;
  DeleteRow(row);
  return true;
}

int TServices::FindRowOfPort(std::string_view port) const {
  // An empty port would match a blank row, so it never matches.
  if (port.empty()) return -1;
  for (int row = 1; row < grid_.RowCount(); ++row) {
    if (grid_.Cell(0, row) == port) return row;
  }
  return -1;
}

std::string TServices::ServiceTextOfPort(std::string_view port) const {
  const int row = FindRowOfPort(port);
  return row < 0 ? std::string() : grid_.Cell(1, row);
}

std::string TServices::SelectedPort() const { return grid_.Cell(0, grid_.Row()); }

}  // namespace vornik
