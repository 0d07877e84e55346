#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <tuple>
#include <utility>

#include "dbusfront/bus_error.h"
#include "dbusfront/call_decisions.h"
#include "dbusfront/caller_check.h"
#include "dbusfront/front_models.h"
#include "dbusfront/front_ui.h"

namespace vornik {

// What every object of the bus interface works with. Everything referenced outlives the objects.
struct BusContext {
  sdbus::IConnection& connection;
  FrontModels models;
  FrontUi& ui;
  CallerCheck& callers;
  // The program's root (for the ports' device paths).
  std::filesystem::path root;
  // The objects look at the models again soon (after a call changed them).
  std::function<void()> sync_soon;
  // Installs an own service with the call's options and returns its port and whether an
  // application was started on it; none: the program has no own services.
  std::function<std::tuple<std::string, bool>(const std::map<std::string, sdbus::Variant>&)> install_own_service;

  // The interface's full name: Interface("Device") is "de.vornik.Vornik1.Device".
  static std::string Interface(std::string_view name) {
    return std::string(kBusName) + "." + std::string(name);
  }
  static std::string Path(std::string_view below) {
    return std::string(kRootPath) + "/" + std::string(below);
  }
};

// Ends the call being handled with `error`.
[[noreturn]] inline void Fail(const BusError& error) { throw sdbus::Error(error.name, error.message); }

// Refuses the call `object` is handling unless its caller is of the program's user.
inline void Admit(BusContext& context, const sdbus::IObject& object) {
  const sdbus::Message* call = object.getCurrentlyProcessedMessage();
  if (call == nullptr || !context.callers.Admits(call->getSender())) Fail(AccessDenied());
}

// Runs the flow `body` of a call with `decisions` answering its boxes and dialogs. When the
// flow did not reach its end (`body` returns false), a box it showed is the call's error, else
// NotPossible. The objects look at the models again afterwards. While the window shows a box or a
// dialog, or another call's flow still runs, no flow starts (NotPossible).
template <typename Body>
void RunFlow(BusContext& context, CallDecisions& decisions, Body body) {
  if (context.ui.StandingBusy() || context.ui.Deciding()) Fail(NotPossible());
  bool done = false;
  {
    const FrontUi::Scope scope(context.ui, decisions);
    done = body();
  }
  context.sync_soon();
  if (done) return;
  Fail(decisions.Outcome().value_or(NotPossible()));
}

}  // namespace vornik
