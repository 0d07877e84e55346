#pragma once

#include <string>
#include <string_view>

namespace vornik {

class Button;
class StringGrid;

// The base of both service tables: a grid whose rows r >= 1 carry a port name in column 0 and
// its service in column 1, and the page's uninstall button. Neither is owned; both outlive the
// table.
//
// User-interface thread only.
class TServices {
 public:
  // Disables the button and lets the grid's last column (an empty filler) take the width of the
  // screen.
  TServices(StringGrid& grid, Button& primary_button, int screen_width);
  virtual ~TServices() = default;
  TServices(const TServices&) = delete;
  TServices& operator=(const TServices&) = delete;

  // Rows below move up, the last row is emptied, the grid shrinks while it has more than 2 rows.
  void DeleteRow(int row);
  // Deletes the first row r >= 1 that shows `port`; false when none does.
  bool DeleteRowOfPort(std::string_view port);
  // The first row r >= 1 that shows `port`, or -1.
  int FindRowOfPort(std::string_view port) const;
  // Column 1 of the row of `port`; empty when none.
  std::string ServiceTextOfPort(std::string_view port) const;
  // Column 0 of the grid's current row (empty for the blank row of an empty table).
  std::string SelectedPort() const;

 protected:
  StringGrid& grid_;
  Button& primary_button_;
};

}  // namespace vornik
