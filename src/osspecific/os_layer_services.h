#pragma once

#include <filesystem>

#include "platform/event_loop.h"
#include "platform/mirel_api.h"
#include "platform/registry.h"
#include "osspecific/service_control_manager.h"
#include "platform/service_state_store.h"
#include "ui/ui_services.h"

namespace vornik {

// What the OS layer works on. The program's entry passes the real ones; tests pass a registry
// and a service store on a temporary root, the fake event loop and the fake Ui services. All of
// them outlive the OS layer.
struct OsSpecificServices {
  Registry& registry;
  UiServices& ui;
  EventLoop& loop;
  const ServiceStateStore& services;
  // The root below which the device namespace lies.
  std::filesystem::path root;
  // The driver package's helper library once the entry registered with it; null without.
  MirelApi* mirel = nullptr;
  // The service control manager; null: the one on `services`.
  const ServiceControlManager* service_manager = nullptr;
};

// The version tests of the running Windows that the OS layer needs.
struct OsVersionTests {
  bool is_9x = false;
  bool is_nt4 = false;
  bool is_nt5 = false;  // Windows 2000 and every other 5.x version
};

}  // namespace vornik
