// The program's entry on Linux: the Qt application, the stand-ins of the Windows interfaces on
// the root directory, and the front ends around the toolkit-free program: the windows' views and
// the interface on the session bus, or the bus alone without a display.

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <sdbus-c++/sdbus-c++.h>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_parts.h"
#include "dbusfront/bus_front.h"
#include "dbusfront/headless_desktop.h"
#include "dbusfront/log_ui_services.h"
#include "gui/automation.h"
#include "gui/form_view.h"
#include "gui/popup_menu_view.h"
#include "gui/program_images.h"
#include "gui/qt_desktop.h"
#include "gui/qt_event_loop.h"
#include "gui/qt_fd_watch.h"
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

// The bus interface of the running program, or none when the session bus cannot be had. The
// window goes on without it; without a display it is the program's only front end.
std::unique_ptr<BusFront> OfferOnBus(const BusFront::Setup& setup) {
  try {
    return std::make_unique<BusFront>(ConnectSessionBus(), setup);
  } catch (const sdbus::Error& error) {
    std::fprintf(stderr, "vornik: no interface on the session bus: %s\n", error.getMessage().c_str());
    return nullptr;
  }
}

// What differs between the program with its window and the one without a display.
struct FrontEnd {
  UiServices& ui;
  Desktop& desktop;
  NotificationArea& tray;
  bool headless;
};

// The program between its start and its end on `front`; `run` runs the loop while the main
// window exists and returns false when the program cannot go on (headless without the bus).
int RunProgram(const FrontEnd& front, const std::function<bool(TForm1&, BusFront*)>& run) {
  const std::optional<WindowsProfile> profile = WindowsProfileFromEnvironment();
  if (!profile) return UnknownWindowsVersion();
  const std::filesystem::path root = VornikRoot();
  if (const std::string problem = RootProblem(root); !problem.empty()) {
    std::fprintf(stderr, "vornik: %s\n", problem.c_str());
    return 1;
  }

  QtEventLoop loop;
  QtFdWatchFactory watches;
  FrontUi ui(front.ui);
  Registry registry(root, RegText::kAnsi, RegWait::kBrief);
  const ServiceStateStore service_states(root);
  const COSVersion os_version(*profile);
  FrontModels models;
  const ShellServices services{
      loop,       ui,   front.desktop, front.tray, registry, service_states, os_version, root,
      nullptr,    ProgramFileVersion(),
      [&models](TForm1& form) { return MakeProgramPartsShowing(form, models); }};
  VornikProgram program(services, /*watch_system=*/true);
  if (!program.Start()) return 0;
  bool ran = false;
  {
    std::unique_ptr<BusFront> bus = OfferOnBus({.models = models,
                                                .ui = ui,
                                                .loop = loop,
                                                .watches = watches,
                                                .root = root,
                                                .version = VersionText(ProgramFileVersion()),
                                                .headless = front.headless});
    ran = run(*program.MainWindow(), bus.get());
  }
  // The bus's objects and the window's views go first: nothing may outlive the models it shows.
  program.Finish();
  return ran ? 0 : 1;
}

int RunWindow() {
  const ViewContext context{ProgramImage, ProgramImageName};
  QtUiServices ui(context);
  QtDesktop desktop(context);
  TForm1* main_window = nullptr;
  QtNotificationArea tray(ProgramImage, [&main_window](std::uint32_t mouse_message) {
    if (main_window != nullptr) main_window->FormNotifyTray(mouse_message);
  });
  return RunProgram({ui, desktop, tray, false}, [&](TForm1& form, BusFront* /*bus*/) {
    main_window = &form;
    FormView main_view(form, context);
    PopupMenuView tray_menu(form.PMIconTray);
    std::unique_ptr<Automation> automation;
    if (const char* dir = std::getenv("VORNIK_AUTOMATION_DIR"); dir != nullptr && *dir != '\0') {
      automation = std::make_unique<Automation>(form, dir);
    }
    QApplication::exec();
    automation.reset();
    main_window = nullptr;
    return true;
  });
}

int RunHeadless() {
  LogUiServices ui(stderr);
  HeadlessDesktop desktop;
  HeadlessNotificationArea tray;
  return RunProgram({ui, desktop, tray, true}, [](TForm1& /*form*/, BusFront* bus) {
    // Without the bus no one could reach the program.
    if (bus == nullptr) return false;
    QCoreApplication::exec();
    return true;
  });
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
    case vornik::CommandLineRequest::kHeadless: {
      const QCoreApplication app(argc, argv);
      try {
        return vornik::RunHeadless();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "vornik: %s\n", error.what());
        return 1;
      }
    }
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
    return vornik::RunWindow();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Vornik"), QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
