#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <string>

#include "shell/form1.h"

namespace vornik {

// What end-to-end tests cannot do through the accessibility interface: pictures of the windows as
// the program draws them, switched on by the folder in $VORNIK_AUTOMATION_DIR. Nothing here
// changes behaviour; the tests read and press everything else as a screen reader does.
//
// Every 100 ms <dir>/command, when it exists, is taken (read and removed) and its lines are
// carried out:
//     screenshots DIR   every page of the main window, every notification box and every open
//                       message box as PNG files in DIR
// after which <dir>/done is rewritten (in one step) with the number of commands carried out so far.
//
// User-interface thread only; the main window outlives the object.
class Automation final : public QObject {
 public:
  Automation(TForm1& form, std::filesystem::path dir);

 private:
  void Tick();
  void Execute(const std::string& line);
  void TakeScreenshots(const std::filesystem::path& folder);

  TForm1& form_;
  std::filesystem::path dir_;
  int commands_ = 0;
  QTimer timer_;
};

}  // namespace vornik
