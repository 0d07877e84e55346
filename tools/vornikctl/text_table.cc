/*
 * Builds terminal tables. AddRow fits each row to the heading count and makes its cells printable.
 * Render takes each column's width from its widest heading or cell and pads every cell but the
 * last with blanks. Headings are used as given.
 */
#include "vornikctl/text_table.h"

#include <algorithm>

namespace vornik::ctl {
namespace {

// A name from the air may hold line breaks or terminal escapes; neither may reach the terminal.
std::string Printable(std::string_view text) {
  if (text.empty()) return "-";
  std::string printable(text);
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so multi-byte UTF-8 characters pass unchanged.
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return printable;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes look like 10xxxxxx; "é" is two bytes but width 1.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TextTable::TextTable(std::vector<std::string> headings) : headings_(std::move(headings)) {}

void TextTable::AddRow(std::vector<std::string> cells) {
  // Resizing before Printable makes the added empty cells show as "-".
  cells.resize(headings_.size());
  for (std::string& cell : cells) cell = Printable(cell);
  rows_.push_back(std::move(cells));
}

std::string TextTable::Render() const {
  std::vector<std::size_t> widths(headings_.size());
  for (std::size_t column = 0; column < headings_.size(); ++column) {
    widths[column] = DisplayWidth(headings_[column]);
    for (const auto& row : rows_) widths[column] = std::max(widths[column], DisplayWidth(row[column]));
  }
  std::string text;
  const auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t column = 0; column < cells.size(); ++column) {
      text += cells[column];
      // With width 5, cell "abc" gets 5 - 3 + 2 = 4 blanks.
      if (column + 1 < cells.size()) text.append(widths[column] - DisplayWidth(cells[column]) + 2, ' ');
    }
    text += '\n';
  };
  line(headings_);
  for (const auto& row : rows_) line(row);
  return text;
}

}  // namespace vornik::ctl
