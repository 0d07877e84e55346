#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/form1.h"

namespace vornik {

// What an end-to-end test sees of the running program and how it asks for screenshots and
// dialogs, switched on by the folder in $VORNIK_AUTOMATION_DIR. Nothing here changes behaviour;
// it only reads the main window's models and plays a user at the desktop.
//
// Every 100 ms:
// - <dir>/state.txt is rewritten (in one step) when what it shows has changed: lines NAME=VALUE
//   in UTF-8 with line breaks in values written as "\n": visible, page, address, local_name,
//   revision, firmware, version, status, help, notification boxes ("boxes" and one "box" line
//   each), open message boxes ("dialogs" and one "dialog" line each), the rows of "Fremde
//   Dienste" ("remote_row=PORT|SERVICE|DEVICE" each), one "own" line per row of the own services
//   and one "connection" line per row of the active connections (cells joined by "|"), every row
//   of the main window's grids ("row=GRID:ROW:CELL|CELL…", rows below the header from 0), "tray"
//   (the animation: idle, connected or active), the open dialogs ("windows" and "window" lines:
//   the title, the title with ": " and the text of its field EName where it has one, the name
//   and, for the dialogs kept by the layout, the layout section of each, each followed by one
//   "label" line for each of its labels), the device tree ("node"
//   lines for devices, "service" lines for their services: text|image|state image), and
//   "commands", the number of commands carried out so far.
// - <dir>/command, when it exists, is taken (read and removed) and its lines are carried out:
//     screenshots DIR   every page of the main window, every notification box, every open
//                       window ("window-NAME.png", and "window-SECTION.png" for the dialogs kept
//                       by the layout) and every open message box as PNG files in DIR
//     exit-question     the tray menu's "Beenden" (its question stays open)
//     dismiss           closes the open message boxes as their close button would
//     accept            presses the default button of the open message boxes
//     answer CAPTION    presses the button CAPTION ("Ja", "Nein" …) of the open message boxes
//     page N            chooses the main window's page N
//     type FIELD TEXT   types TEXT over the text of the line edit FIELD
//     select GRID ROW   makes row ROW (below the header, from 0) of the grid GRID current
//     select TEXT       selects the node of the device tree with this text, as a click would
//     menu CAPTION      opens the tree's context menu on the selected node and chooses the item
//     close-windows     closes the program's open dialogs as their title bar would
//     click BUTTON      presses the button BUTTON
//     click WIN.CTRL    clicks the button, or toggles the check box, CTRL of the open window named
//                       WIN (the main window is "Form1")
//     click WINDOW NAME        clicks the button NAME of the main window ("MainWin") or of the
//                              dialog kept under the layout section WINDOW ("AskOwnWin" …)
//     choose WINDOW NAME ITEM  chooses the item ITEM (the rest of the line) of a combo box
//     tray-shot FILE           the desktop's corner with the tray host as a PNG file
//   FIELD, BUTTON and GRID are control names, looked up in the newest open dialog that has one,
//   else in the main window.
//
// User-interface thread only; the main window outlives the object.
class Automation final : public QObject {
 public:
  Automation(TForm1& form, std::filesystem::path dir);

 private:
  void Tick();
  std::string State() const;
  void Execute(const std::string& line);
  void Click(const std::string& target);
  void TakeScreenshots(const std::filesystem::path& folder);
  void ChooseMenuItem(const std::string& caption);
  void TakeTrayShot(const std::filesystem::path& file);
  // The main window ("MainWin") or the dialog kept under a layout section; null when none.
  Form* Window(std::string_view section) const;

  TForm1& form_;
  std::filesystem::path dir_;
  std::string written_;
  int commands_ = 0;
  QTimer timer_;
};

}  // namespace vornik
