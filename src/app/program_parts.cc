#include "app/program_parts.h"

#include "discovery/environment_part.h"
#include "connections/connections_part.h"
#include "connections/connected_device_list.h"
#include "ports/own_services_part.h"
#include "ports/remote_services_part.h"
#include "shell/composite_parts.h"
#include "security/security_parts.h"
#include "shell/placeholder_parts.h"

namespace vornik {

std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form) {
  // No device list yet: the connections mark no device.
  static NoConnectedDeviceList no_device_list;
  auto connections = std::make_unique<ConnectionsPart>(form, no_device_list);
  auto own_services = std::make_unique<OwnServicesPart>(form, connections->Performance());
  RemoteServicesPage* remote_page = nullptr;
  auto remote_services = MakeRemoteServicesPart(
      form,
      {.open_ports = &connections->Performance(),
       .applications = &own_services->Applications(),
       .own_services = &own_services->Table()},
      &remote_page);
  own_services->ConnectRemoteServices(remote_page);

  auto parts = std::make_unique<CompositeParts>();
  parts->Add(std::move(own_services));
  parts->Add(std::move(remote_services));
  parts->Add(MakeEnvironmentPart(form));
  parts->Add(std::move(connections));
  parts->Add(MakeSecurityParts(form));
  return parts;
}

}  // namespace vornik
