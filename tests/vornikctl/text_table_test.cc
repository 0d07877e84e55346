/*
 * Checks TextTable rendering and DisplayWidth: columns are padded by character count and kept two
 * spaces apart, the last column is not padded, empty or absent cells show as "-", and control
 * characters become "?".
 */
#include "vornikctl/text_table.h"

#include <gtest/gtest.h>

namespace vornik::ctl {
namespace {

TEST(TextTableTest, AlignsColumnsByCharactersNotBytes) {
  TextTable table({"Name", "Adresse"});
  // "Büro-PC Müller" has 14 characters but more bytes, so the Name column is 14 wide plus the
  // two-space gap.
  table.AddRow({"Büro-PC Müller", "00-50-F2-7A-3C-90"});
  table.AddRow({"T68i", "00-80-37-1F-22-5B"});
  EXPECT_EQ(table.Render(),
            "Name            Adresse\n"
            "Büro-PC Müller  00-50-F2-7A-3C-90\n"
            "T68i            00-80-37-1F-22-5B\n");
}

TEST(TextTableTest, ShowsEmptyCellsAsDashAndNeverPassesControlCharacters) {
  TextTable table({"A", "B", "C"});
  // The row has only two cells, so C shows "-". The escape and the newline each become one "?",
  // which gives column B a width of 8.
  table.AddRow({"", "x\x1b[2Jy\nz"});
  EXPECT_EQ(table.Render(),
            "A  B         C\n"
            "-  x?[2Jy?z  -\n");
}

TEST(TextTableTest, DisplayWidthCountsCharacters) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("Gerät"), 5u);
  // ß and ä count as one character each, although each takes two bytes in UTF-8.
  EXPECT_EQ(DisplayWidth("Schließen"), 9u);
}

}  // namespace
}  // namespace vornik::ctl
