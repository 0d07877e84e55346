// The program's entry on Linux: the Qt application, the stand-ins of the Windows interfaces on
// the root directory, and the windows' views around the toolkit-free program.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_parts.h"
#include "gui/automation.h"
#include "gui/form_view.h"
#include "gui/popup_menu_view.h"
#include "gui/program_images.h"
#include "gui/qt_desktop.h"
#include "gui/qt_event_loop.h"
#include "gui/qt_notification_area.h"
#include "gui/qt_ui_services.h"
#include "platform/private_files.h"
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
  if (const std::string problem = RootProblem(root); !problem.empty()) {
    std::fprintf(stderr, "vornik: %s\n", problem.c_str());
    return 1;
  }

  QtEventLoop loop;
  const ViewContext context{ProgramImage, ProgramImageName};
  QtUiServices ui(context);
  QtDesktop desktop(context);
  TForm1* main_window = nullptr;
  QtNotificationArea tray(ProgramImage, [&main_window](std::uint32_t mouse_message) {
    if (main_window != nullptr) main_window->FormNotifyTray(mouse_message);
  });
  Registry registry(root, RegText::kAnsi, RegWait::kBrief);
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
  }
  // The window's views go first: a view must never outlive the controls it shows.
  program.Finish();
  return 0;
}

// Qt's messages while the application object is made. When no platform can start (no display),
// Qt would print several lines about its plugins and abort with a core dump; the user gets one
// line and exit code 1 instead. Otherwise the held messages go on to Qt's own handler.
class StartMessages {
 public:
  StartMessages() { previous_ = qInstallMessageHandler(&StartMessages::Hold); }
  ~StartMessages() {
    qInstallMessageHandler(previous_);
    for (const Held& message : held_) {
      const QMessageLogContext context(message.file, message.line, message.function, message.category);
      previous_(message.type, context, message.text);
    }
    held_.clear();
  }
  StartMessages(const StartMessages&) = delete;
  StartMessages& operator=(const StartMessages&) = delete;

 private:
  struct Held {
    QtMsgType type;
    // Literals of Qt's code, which outlive the message.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
  };

  static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
      std::fputs("vornik: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                 "reaches one)\n",
                 stderr);
      std::_Exit(1);
    }
    held_.push_back({type, context.file, context.line, context.function, context.category, text});
  }

  static inline QtMessageHandler previous_ = nullptr;
  static inline std::vector<Held> held_;
};

}  // namespace
}  // namespace vornik

int main(int argc, char** argv) {
  switch (vornik::ReadCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0))) {
    case vornik::CommandLineRequest::kHelp:
      std::fputs(vornik::UsageText().c_str(), stdout);
      return 0;
    case vornik::CommandLineRequest::kVersion:
      std::fputs(vornik::VersionLine(vornik::ProgramFileVersion()).c_str(), stdout);
      return 0;
    case vornik::CommandLineRequest::kRun:
      break;
  }
  std::unique_ptr<QApplication> app;
  {
    const vornik::StartMessages start_messages;
    app = std::make_unique<QApplication>(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    return vornik::Run();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Vornik"), QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
