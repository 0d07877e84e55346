#pragma once

namespace vornik {

class OpenPortQuery;
class RemotePorts;
class RemoteServicesPage;
class SecurityParts;
class TEnvironment;
class TForm1;
class TSearchCycle;

// The models a front end beside the window works on, made with the main window. A null one is
// missing from the program (no OS layer, no device tree); each outlives the front end.
struct FrontModels {
  TForm1* form = nullptr;
  TEnvironment* environment = nullptr;
  TSearchCycle* search = nullptr;
  // The tree's install and uninstall of a device's service.
  RemotePorts* tree_ports = nullptr;
  RemoteServicesPage* remote_services = nullptr;
  const OpenPortQuery* open_ports = nullptr;
  SecurityParts* security = nullptr;
};

}  // namespace vornik
