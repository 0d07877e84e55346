#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/form1.h"

namespace vornik {

// What an end-to-end test cannot get through the desktop's accessibility interface (AT-SPI),
// through which it otherwise drives and reads the program like a screen reader: switched on by
// the folder in $VORNIK_AUTOMATION_DIR. Nothing here changes behaviour.
//
// Every 100 ms:
// - <dir>/state.txt is rewritten (in one step) when what it shows has changed, lines NAME=VALUE:
//     tray=idle|connected|active  the tray icon's animation. The icon is a window of the tray
//                                 host, no part of the program's accessible tree, and its
//                                 pictures have no text a screen reader could read.
//     commands=N                  the number of commands carried out so far, so that a test
//                                 knows when its screenshots are written.
// - <dir>/command, when it exists, is taken (read and removed) and its lines are carried out:
//     screenshots DIR   every page of the main window, every notification box, every open
//                       window ("window-NAME.png", and "window-SECTION.png" for the dialogs kept
//                       by the layout) and every open message box as PNG files in DIR. AT-SPI
//                       has no pixels, and only the program can draw its pages that are not
//                       chosen and its windows each on its own.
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
  // The dialog kept under a layout section; null when none.
  Form* LayoutWindow(std::string_view section) const;

  TForm1& form_;
  std::filesystem::path dir_;
  std::string written_;
  int commands_ = 0;
  QTimer timer_;
};

}  // namespace vornik
