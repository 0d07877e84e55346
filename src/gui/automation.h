#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <string>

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
//   each), open message boxes ("dialogs" and one "dialog" line each), the program's other open
//   windows ("windows" and one "window" line each: title, and the text of its field EName),
//   every row of the main window's grids ("row=GRID:ROW:CELL|CELL…", rows below the header from
//   0), and "commands", the number of commands carried out so far.
// - <dir>/command, when it exists, is taken (read and removed) and its lines are carried out:
//     screenshots DIR   every page of the main window, every notification box and every open
//                       message box as PNG files in DIR
//     exit-question     the tray menu's "Beenden" (its question stays open)
//     dismiss           closes the open message boxes as their close button would
//     answer CAPTION    presses the button CAPTION ("Ja", "Nein" …) of the open message boxes
//     page N            chooses the main window's page N
//     type FIELD TEXT   types TEXT over the text of the line edit FIELD
//     click BUTTON      presses the button BUTTON
//     select GRID ROW   makes row ROW (below the header, from 0) of the grid GRID current
//   FIELD, BUTTON and GRID are control names, looked up in the newest other window that has one,
//   else in the main window. Screenshots also show the other windows as window-NAME.png.
//
// User-interface thread only; the main window outlives the object.
class Automation final : public QObject {
 public:
  Automation(TForm1& form, std::filesystem::path dir);

 private:
  void Tick();
  std::string State() const;
  void Execute(const std::string& line);
  void TakeScreenshots(const std::filesystem::path& folder);

  TForm1& form_;
  std::filesystem::path dir_;
  std::string written_;
  int commands_ = 0;
  QTimer timer_;
};

}  // namespace vornik
