#pragma once

#include <string_view>

namespace vornik {

class DriverInterface;
class EventLoop;
class OpenPortQuery;
class OsSpecific;
class TPortList;
class UiServices;

// The checks and the removal that every service table's uninstall and the install share: the
// rights check, the refusal of a port in use, the question, and the removal of a port with the
// driver's re-reading and the print spooler's restart. Everything named at construction outlives
// the object.
//
// User-interface thread only; UninstallPort blocks it for the spooler's stop, 1000 ms and start.
class PortOperations {
 public:
  PortOperations(UiServices& ui, EventLoop& loop, OsSpecific& os, DriverInterface& driver,
                 const OpenPortQuery& open_ports);

  // False, after a box, when the user may not change the machine's ports.
  bool RequireAdmin();
  // True, after a box, when another application of the system owns the port.
  bool PortTakenBySystem(const TPortList& ports, std::string_view port);
  // True, after a box, while the port is open: it must not be uninstalled.
  bool PortStillOpen(std::string_view port);
  // The user's Yes to uninstalling the port.
  bool ConfirmUninstall(std::string_view port);
  // Deletes the port's record, has the driver re-read the records and restarts the spooler, so
  // that it lets go of a removed printer port. Nothing for an empty name.
  void UninstallPort(std::string_view port);

 private:
  UiServices& ui_;
  EventLoop& loop_;
  OsSpecific& os_;
  DriverInterface& driver_;
  const OpenPortQuery& open_ports_;
};

}  // namespace vornik
