#pragma once

#include <memory>

#include "ports/port_seams.h"
#include "shell/shell_parts.h"

namespace vornik {

class DeviceTree;
class RemoteServicesPage;
class TForm1;

// The main window's part of the own services: the page "Eigene Dienste" with its table and
// buttons, the dialog "Eigener Dienst", and the applications started on the program's ports.
// The table exists from the start, so that the remote services can list the stored own services
// into it; the flows join once the remote services' page is there.
//
// `form` and `open_ports` outlive the part. User-interface thread only.
class OwnServicesPart final : public ShellParts {
 public:
  OwnServicesPart(TForm1& form, const OpenPortQuery& open_ports);
  ~OwnServicesPart() override;

  ApplicationStarter& Applications();
  OwnServiceTable& Table();
  // The flows, with the remote services' table and port list and the device tree (which outlives
  // the part); nothing without a page (a system without an OS layer).
  void ConnectRemoteServices(RemoteServicesPage* remote, DeviceTree& tree);

  Form* LayoutWindow(std::string_view section) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vornik
