#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornik::ctl {

// Rows of UTF-8 cells under a row of headings, drawn as aligned columns for a terminal (two
// blanks between columns, none after the last cell). An empty cell shows as "-", a control
// character (a line break or an escape in a name from the air) as "?". Scripts read --json.
class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headings);

  // A row with fewer cells than headings is filled with empty cells; more cells are dropped.
  void AddRow(std::vector<std::string> cells);
  std::string Render() const;

 private:
  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
};

// The columns a UTF-8 text takes on a terminal: one per character (continuation bytes do not
// count).
std::size_t DisplayWidth(std::string_view text);

}  // namespace vornik::ctl
