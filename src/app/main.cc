// The program's entry on Linux: the Qt application, the stand-ins of the Windows interfaces on
// the root directory, and the windows' views around the toolkit-free program.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/program_parts.h"
#include "gui/automation.h"
#include "gui/form_view.h"
#include "gui/popup_menu_view.h"
#include "gui/program_images.h"
#include "gui/qt_desktop.h"
#include "gui/qt_event_loop.h"
#include "gui/qt_notification_area.h"
#include "gui/qt_ui_services.h"
#include "platform/registry.h"
#include "platform/root_dir.h"
#include "platform/service_state_store.h"
#include "platform/windows_profile.h"
#include "shell/file_version.h"
#include "shell/vornik_program.h"

namespace vornik {
namespace {

int UnknownWindowsVersion() {
  std::fprintf(stderr, "vornik: VORNIK_WINDOWS names no known Windows version; known are:");
  for (const std::string_view name : WindowsProfileNames()) {
    std::fprintf(stderr, " %.*s", static_cast<int>(name.size()), name.data());
  }
  std::fprintf(stderr, "\n");
  return 1;
}

int Run() {
  const std::optional<WindowsProfile> profile = WindowsProfileFromEnvironment();
  if (!profile) return UnknownWindowsVersion();
  const std::filesystem::path root = VornikRoot();

  QtEventLoop loop;
  const ViewContext context{ProgramImage};
  QtUiServices ui(context);
  QtDesktop desktop(context);
  TForm1* main_window = nullptr;
  QtNotificationArea tray(ProgramImage, [&main_window](std::uint32_t mouse_message) {
    if (main_window != nullptr) main_window->FormNotifyTray(mouse_message);
  });
  Registry registry(root);
  const ServiceStateStore service_states(root);
  const COSVersion os_version(*profile);

  const ShellServices services{loop,     ui,   desktop, tray, registry, service_states,
                               os_version, root, nullptr, ProgramFileVersion(), MakeProgramParts};
  VornikProgram program(services, /*watch_system=*/true);
  if (!program.Start()) return 0;
  main_window = program.MainWindow();
  {
    FormView main_view(*main_window, context);
    PopupMenuView tray_menu(main_window->PMIconTray);
    std::unique_ptr<Automation> automation;
    if (const char* dir = std::getenv("VORNIK_AUTOMATION_DIR"); dir != nullptr && *dir != '\0') {
      automation = std::make_unique<Automation>(*main_window, dir);
    }
    QApplication::exec();
    automation.reset();
    main_window = nullptr;
    program.Finish();
  }
  return 0;
}

}  // namespace
}  // namespace vornik

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    return vornik::Run();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Vornik"), QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
