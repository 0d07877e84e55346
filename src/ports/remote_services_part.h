#pragma once

#include <memory>

#include "ports/port_seams.h"
#include "shell/shell_parts.h"

namespace vornik {

class DeviceTree;
class RemoteServicesPage;
class TForm1;

// What the remote services meet of the other subsystems; each outlives the part, and a null one
// is missing from the program.
struct RemoteServicesSeams {
  const OpenPortQuery* open_ports = nullptr;
  ApplicationStarter* applications = nullptr;
  OwnServiceTable* own_services = nullptr;
  DeviceTree* tree = nullptr;
};

// The main window's part of the remote services: the page "Fremde Dienste" with its table,
// buttons and dialogs, the system's port list and the connection test's messages. Without an
// OS layer (a system the program has no implementation for) the part does nothing.
// `page` (when given) receives the part's page, null without an OS layer.
std::unique_ptr<ShellParts> MakeRemoteServicesPart(TForm1& form,
                                                   const RemoteServicesSeams& seams = {},
                                                   RemoteServicesPage** page = nullptr);

}  // namespace vornik
