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
//   each), open message boxes ("dialogs" and one "dialog" line each), and "commands", the number
//   of commands carried out so far.
// - <dir>/command, when it exists, is taken (read and removed) and its lines are carried out:
//     screenshots DIR   every page of the main window, every notification box and every open
//                       message box as PNG files in DIR
//     exit-question     the tray menu's "Beenden" (its question stays open)
//     dismiss           closes the open message boxes as their close button would
//     select TEXT       selects the node of the device tree with this text, as a click would
//     menu CAPTION      opens the tree's context menu on the selected node and chooses the item
//     close-windows     closes the program's open dialogs as their title bar would
// The state also lists the open dialogs ("window" lines with their titles, each followed by one
// "label" line for each of its labels) and the device tree
// ("node" lines for devices, "service" lines for their services: text|image|state image).
// Screenshots include the open dialogs as window-NAME.png.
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
  void ChooseMenuItem(const std::string& caption);

  TForm1& form_;
  std::filesystem::path dir_;
  std::string written_;
  int commands_ = 0;
  QTimer timer_;
};

}  // namespace vornik
