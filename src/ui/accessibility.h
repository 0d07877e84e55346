#pragma once

#include <string>
#include <vector>

#include "ui/container.h"
#include "ui/control.h"
#include "ui/string_grid.h"

namespace vornik {

// What a screen reader says of `control` (ANSI): the name the program gave it for that
// (Control::SetSpokenName), else the status line's text, else its caption, else the caption of
// the visible label beside it (on its line to the left, or just above it), else a German word
// for what it is, followed by the caption of the page or group it sits in.
std::string AccessibleName(const Control& control);

// What a screen reader says of the header of column `col` of `grid` (ANSI): the texts of its
// header rows on one line, the empty ones left out; empty when all are.
std::string ColumnHeaderName(const StringGrid& grid, int col);

// The children of `container` in the order the Tab key visits them: line by line from the top,
// each line from the left. Controls whose tops lie within a few pixels share a line.
std::vector<Control*> ReadingOrder(const Container& container);

}  // namespace vornik
