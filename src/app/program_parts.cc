/*
 * Builds the program's subsystem parts and joins them through a Bridges object, which holds the
 * two bridges between the device tree and the other subsystems. The construction order follows the
 * dependencies: connections need the device-list bridge, own services need the connections' table,
 * and remote services need both. The environment is created after the remote services page so the
 * tree bridge can be connected to both. When models is given, it is filled with pointers into the
 * parts before they move into the composite. This is valid because moving a unique_ptr leaves its
 * object in place.
 */
#include "app/program_parts.h"

#include "connections/connections_part.h"
#include "app/device_list_bridge.h"
#include "discovery/environment_part.h"
#include "ownservices/own_services_part.h"
#include "ports/remote_services_part.h"
#include "app/tree_remote_ports.h"
#include "security/security_parts.h"
#include "shell/composite_parts.h"
#include "shell/form1.h"

namespace vornik {
namespace {

// What joins the subsystems' parts to each other, owned with them; nothing calls it while the
// parts are being destroyed.
class Bridges final : public ShellParts {
 public:
  TreeRemotePorts tree_ports;
  DeviceListBridge device_list;
};

std::unique_ptr<ShellParts> MakeParts(TForm1& form, FrontModels* models) {
  // Created first because the connections part takes a reference to its device-list bridge at
  // construction.
  auto bridges = std::make_unique<Bridges>();
  auto connections = std::make_unique<ConnectionsPart>(form, bridges->device_list);
  auto own_services = std::make_unique<OwnServicesPart>(form, connections->Performance());
  // Set by MakeRemoteServicesPart. It may stay null, and then the tree bridge is never connected
  // and does nothing.
  RemoteServicesPage* remote_page = nullptr;
  auto remote_services = MakeRemoteServicesPart(
      form,
      {.open_ports = &connections->Performance(),
       .applications = &own_services->Applications(),
       .own_services = &own_services->Table(),
       .tree = &bridges->tree_ports},
      &remote_page);
  own_services->ConnectRemoteServices(remote_page, bridges->tree_ports);

  auto parts = std::make_unique<CompositeParts>();
  parts->Add(std::move(own_services));
  parts->Add(std::move(remote_services));
  auto environment = MakeEnvironmentPart(form);
  if (remote_page != nullptr) {
    bridges->tree_ports.Connect(environment->Environment(), *remote_page);
    // The environment receives the tree bridge only when there is a remote services page to
    // install into.
    environment->SetRemotePorts(&bridges->tree_ports);
  }
  bridges->device_list.Connect(environment->Environment(), connections->Performance(),
                               form.Sender());
  environment->SetConnections(&bridges->device_list);
  TEnvironment& tree = environment->Environment();
  auto security = std::make_unique<SecurityParts>(form, &tree);
  if (models != nullptr) {
    *models = {.form = &form,
               .environment = &tree,
               .search = &environment->SearchCycle(),
               .tree_ports = remote_page != nullptr ? &bridges->tree_ports : nullptr,
               .remote_services = remote_page,
               .open_ports = &connections->Performance(),
               .security = security.get()};
  }
  parts->Add(std::move(environment));
  parts->Add(std::move(connections));
  parts->Add(std::move(security));
  // The bridges are added to the composite last so they are owned together with the parts that
  // refer to them.
  parts->Add(std::move(bridges));
  return parts;
}

}  // namespace

std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form) { return MakeParts(form, nullptr); }

std::unique_ptr<ShellParts> MakeProgramPartsShowing(TForm1& form, FrontModels& models) {
  return MakeParts(form, &models);
}

}  // namespace vornik
