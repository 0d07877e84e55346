/*
 * Checks how AccessibleName picks a control's spoken name, how ColumnHeaderName joins a grid's
 * header cells, and how ReadingOrder sorts a container's children. The fixture builds one TabSheet
 * whose fields sit below or beside their labels, plus an edit and a grid with no label near them.
 * Each test changes one thing, such as a caption, a hidden label or a given name, and compares the
 * resulting name. German fallback names come from the control's kind and the caption of the page
 * holding it.
 */
#include "ui/accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/status_bar.h"
#include "ui/string_grid.h"
#include "ui/tab_sheet.h"

namespace vornik {
namespace {

// A page laid out like the Info page: labels above their fields, one label beside its field.
class AccessibleNameTest : public ::testing::Test {
 protected:
  AccessibleNameTest() {
    page.SetCaption("Info");
    // A label of width 0 still counts. address_label ends at y 21 and address starts at y 24, so
    // the label sits just above its field.
    Place(address_label, {8, 8, 0, 13}, "lokale Bluetooth Adresse:");
    Place(address, {24, 24, 121, 21});
    Place(name_label, {8, 48, 0, 13}, "lokaler Name:");
    Place(name, {24, 64, 345, 21});
    Place(apply, {376, 64, 75, 25}, Ansi("Übernehmen"));
    // pin_label ends at x 48 and pin starts at x 56 on about the same line: a label beside its
    // field.
    Place(pin_label, {8, 120, 40, 13}, "PIN:");
    Place(pin, {56, 116, 100, 21});
    // far_label and loose lie far apart, so loose gets no label and falls back to its kind and the
    // page caption.
    Place(far_label, {8, 160, 0, 13}, "weit weg");
    Place(loose, {200, 240, 100, 21});
    Place(grid, {0, 300, 400, 100});
  }

  // The caption is set only when one is given, so edits and the grid keep the caption they start
  // with.
  void Place(Control& control, const Rect& bounds, std::string caption = {}) {
    control.SetBounds(bounds);
    if (!caption.empty()) control.SetCaption(std::move(caption));
    page.Add(control);
  }

  TabSheet page{"TSInfo"};
  Label address_label{"Label1"};
  Edit address{"EBD_ADDR"};
  Label name_label{"Label4"};
  Edit name{"ELocalName"};
  Button apply{"BChangeLocalName"};
  Label pin_label{"LPIN"};
  Edit pin{"EPIN"};
  Label far_label{"LFar"};
  Edit loose{"ELoose"};
  StringGrid grid{"SGRemoteServices"};
};

TEST_F(AccessibleNameTest, FieldsTakeTheLabelAboveOrBesideThem) {
  EXPECT_EQ(AccessibleName(address), "lokale Bluetooth Adresse:");
  EXPECT_EQ(AccessibleName(name), "lokaler Name:");
  EXPECT_EQ(AccessibleName(pin), "PIN:");
}

TEST_F(AccessibleNameTest, CaptionedControlsKeepTheirCaption) {
  EXPECT_EQ(AccessibleName(apply), Ansi("Übernehmen"));
  EXPECT_EQ(AccessibleName(name_label), "lokaler Name:");
  EXPECT_EQ(AccessibleName(page), "Info");
}

// The shortcut marker is drawn as an underline; a screen reader must not read it out.
TEST_F(AccessibleNameTest, ShortcutMarkersAreNotSpoken) {
  // A single & before a letter is dropped, && reads as one &, and a trailing & with nothing after
  // it stays.
  const std::pair<std::string, std::string> cases[] = {
      {Ansi("&Geräte suchen"), Ansi("Geräte suchen")},
      {"Drucken && Faxen", "Drucken & Faxen"},
      {"Ende &", "Ende &"},
  };
  for (const auto& [caption, spoken] : cases) {
    apply.SetCaption(caption);
    EXPECT_EQ(AccessibleName(apply), spoken) << caption;
  }
  // A field named by its label also loses that label's marker.
  name_label.SetCaption("&lokaler Name:");
  EXPECT_EQ(AccessibleName(name), "lokaler Name:");
}

TEST_F(AccessibleNameTest, UnlabelledControlsAreNamedInGermanAfterWhatTheyAreAndWhereTheySit) {
  EXPECT_EQ(AccessibleName(loose), "Eingabefeld Info");
  EXPECT_EQ(AccessibleName(grid), "Tabelle Info");
}

TEST_F(AccessibleNameTest, AHiddenLabelNamesNothing) {
  // Once hidden, the label no longer names pin, which then gets the same fallback as an unlabelled
  // edit.
  pin_label.Hide();
  EXPECT_EQ(AccessibleName(pin), "Eingabefeld Info");
}

TEST_F(AccessibleNameTest, ANameGivenByTheProgramWins) {
  grid.SetSpokenName("Installierte fremde Dienste");
  EXPECT_EQ(AccessibleName(grid), "Installierte fremde Dienste");
}

// A screen reader reads the status line for what it says now; its kind is its role.
TEST_F(AccessibleNameTest, TheStatusLineIsNamedByItsText) {
  StatusBar status("StatusBar1");
  page.Add(status);
  // With no text, the status line gets the kind-and-page fallback. Once it shows text, that text
  // is the name.
  EXPECT_EQ(AccessibleName(status), "Statuszeile Info");
  status.SetSimpleText("Bereit");
  EXPECT_EQ(AccessibleName(status), "Bereit");
  status.SetSimpleText(Ansi("Suche nach Geräten ..."));
  EXPECT_EQ(AccessibleName(status), Ansi("Suche nach Geräten ..."));
}

// Two fixed rows form the header. A column's nonempty cells are joined with one space, and an
// all-empty column gives an empty name.
TEST(ColumnHeaderNameTest, TheHeaderRowsTextsWithoutTheEmptyOnesOnOneLine) {
  StringGrid grid("SGPerformance");
  grid.SetColCount(4);
  grid.SetFixedCols(0);
  grid.SetFixedRows(2);
  const std::vector<std::vector<std::string>> headers = {
      {Ansi("Gerät"), ""}, {"", ""}, {"Bytes", "gesendet"}, {"", "Rate"}};
  for (int col = 0; col < 4; ++col) {
    grid.SetCell(col, 0, headers[col][0]);
    grid.SetCell(col, 1, headers[col][1]);
  }
  EXPECT_EQ(ColumnHeaderName(grid, 0), Ansi("Gerät"));
  EXPECT_EQ(ColumnHeaderName(grid, 1), "");
  EXPECT_EQ(ColumnHeaderName(grid, 2), "Bytes gesendet");
  EXPECT_EQ(ColumnHeaderName(grid, 3), "Rate");
}

TEST(ReadingOrderTest, LineByLineFromTheTopEachLineFromTheLeft) {
  Panel panel("PRows");
  Button right("BRight"), left("BLeft"), below("BBelow"), lower_left("BLowerLeft");
  right.SetBounds({200, 10, 75, 25});
  // left is 4 pixels lower than right, and lower_left 2 pixels lower than below. Each pair still
  // counts as one line and is ordered by left edge.
  left.SetBounds({8, 14, 75, 25});  // a few pixels lower, still the same line
  below.SetBounds({100, 60, 75, 25});
  lower_left.SetBounds({8, 62, 75, 25});
  // Children are added out of order, so the result cannot come from insertion order.
  for (Control* control : std::vector<Control*>{&below, &right, &lower_left, &left}) panel.Add(*control);
  EXPECT_EQ(ReadingOrder(panel), (std::vector<Control*>{&left, &right, &lower_left, &below}));
}

}  // namespace
}  // namespace vornik
