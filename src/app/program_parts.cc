#include "app/program_parts.h"

#include "connections/connections_part.h"
#include "connections/device_connections.h"
#include "ports/remote_services_part.h"
#include "shell/composite_parts.h"
#include "shell/placeholder_parts.h"

namespace vornik {

std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form) {
  auto parts = std::make_unique<CompositeParts>();
  parts->Add(MakeRemoteServicesPart(form));
  parts->Add(MakeEnvironmentPlaceholder(form));
  // No device list yet: the connections mark no device.
  static NoDeviceConnections no_device_list;
  parts->Add(std::make_unique<ConnectionsPart>(form, no_device_list));
  parts->Add(MakePairedDevicesPlaceholder(form));
  return parts;
}

}  // namespace vornik
