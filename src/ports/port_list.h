#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornik {

class TServices;

// The port names that the system uses for other devices, against which every install is tested.
// The program's own virtual ports (handed in by AddOwnPort before the system's list is set) are
// taken out of that list, so that they stay free for the program.
//
// User-interface thread only.
class TPortList {
 public:
  // One of the program's own ports, to be taken out of the next system list.
  void AddOwnPort(std::string name);
  // The system's names, ","-separated: every piece (an empty one too) is a system port, then the
  // first match of each own port (exact, case-sensitive) is removed and the own ports forgotten.
  void SetSystemPorts(std::string_view text);
  // Exact, case-sensitive.
  bool IsSystemPort(std::string_view name) const;

  const std::vector<std::string>& SystemPorts() const { return system_ports_; }

 private:
  std::vector<std::string> system_ports_;
  std::vector<std::string> own_ports_;
};

// What the install dialogs offer: COM2 … COM30, or LPT2 … LPT30 (LPT9 on Windows 9x), without the
// system's ports; a port the program already uses carries its service, "COM3 (lokal: …)" for an
// own service (COM only) or "COM4 (fremd: …)" for a remote one. `own_services` is null while the
// program has no own-services table.
std::vector<std::string> BuildPortOffer(const TPortList& ports, bool lpt, bool is_9x,
                                        const TServices* own_services,
                                        const TServices& remote_services);

}  // namespace vornik
