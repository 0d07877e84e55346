#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/event_loop.h"
#include "platform/mirel_api.h"
#include "platform/registry.h"
#include "platform/service_state_store.h"
#include "shell/desktop.h"
#include "shell/file_version.h"
#include "shell/os_version.h"
#include "shell/shell_parts.h"
#include "shell/tray_icon.h"
#include "ui/ui_services.h"

namespace vornik {

class TForm1;

// Makes the other subsystems' parts of the main window; called once by its constructor.
using ShellPartsFactory = std::function<std::unique_ptr<ShellParts>(TForm1& form)>;

// What the main window works with. The program's entry passes the real ones; tests pass fakes
// on a temporary root. Everything referenced outlives the main window.
struct ShellServices {
  EventLoop& loop;
  UiServices& ui;
  Desktop& desktop;
  NotificationArea& tray_area;
  Registry& registry;
  const ServiceStateStore& service_states;
  const COSVersion& os_version;
  // The root below which the device namespace and the shared names lie.
  std::filesystem::path root;
  // The driver package's helper library, registered by the entry; null when the system has none.
  MirelApi* mirel = nullptr;
  FileVersion file_version;
  // Empty: the placeholders of the pages that other subsystems fill.
  ShellPartsFactory make_parts;
};

}  // namespace vornik
