#pragma once

#include <functional>
#include <memory>

#include "platform/mirel_api.h"
#include "shell/form1.h"
#include "shell/port_removal_watcher.h"
#include "shell/session_end_watcher.h"
#include "shell/shell_services.h"

namespace vornik {

// The program's entry: registers with the driver package's library on Windows NT, creates the
// windows with the main window hidden, and hands the system's messages to the main window. The
// caller runs the event loop between Start and Finish.
//
// User-interface thread only. The library's callbacks and the system's messages arrive on other
// threads and are posted to the user-interface thread; they reach the main window only while it
// exists.
class VornikProgram {
 public:
  // `services.mirel` is not used: on Windows NT the program makes its own library on the driver's
  // socket below `services.root`. With `watch_system`, the end of the session and the removal of
  // COM99 reach the main window (one program per process may watch).
  VornikProgram(const ShellServices& services, bool watch_system);
  ~VornikProgram();

  VornikProgram(const VornikProgram&) = delete;
  VornikProgram& operator=(const VornikProgram&) = delete;

  // False when the process has ended (the library refused the registration, or the program runs
  // already); the caller then ends too.
  bool Start();
  // The main window once Start made it.
  TForm1* MainWindow() { return main_window_.get(); }
  // After the loop has ended: handles what was posted before the end, then destroys the windows.
  void Finish();

 private:
  // Posts `action` for the main window; `otherwise` runs when there is no main window.
  void PostToProgram(std::function<void(TForm1&)> action, std::function<void()> otherwise = {});
  MirelCallbacks LibraryCallbacks();

  ShellServices services_;
  bool watch_system_;
  std::shared_ptr<VornikProgram*> alive_;
  std::unique_ptr<MirelApi> mirel_;
  std::unique_ptr<TForm1> main_window_;
  std::unique_ptr<SessionEndWatcher> session_end_;
  std::unique_ptr<PortRemovalWatcher> port_removal_;
};

}  // namespace vornik
