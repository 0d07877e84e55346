/*
 * Shared checks and steps for installing and uninstalling ports. Each check shows an information
 * box itself when it refuses, so callers only act on the returned flag. UninstallPort removes a
 * port in a fixed order: the OS deletes it, the driver re-reads its ports, then the print spooler
 * is stopped, the event loop sleeps and the spooler starts again.
 */
#include "ports/port_operations.h"

#include <string>

#include "osspecific/driver_interface.h"
#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "platform/event_loop.h"
#include "ports/port_list.h"
#include "ports/port_seams.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

// Lets the spooler close its handles on the removed port before it starts again.
constexpr Milliseconds kSpoolerPause(1000);

}  // namespace

PortOperations::PortOperations(UiServices& ui, EventLoop& loop, OsSpecific& os,
                               DriverInterface& driver, const OpenPortQuery& open_ports)
    : ui_(ui), loop_(loop), os_(os), driver_(driver), open_ports_(open_ports) {}

bool PortOperations::RequireAdmin() {
  // With admin rights no box is shown.
  if (os_.HasAdminAccess()) return true;
  ui_.MessageBox({.text = Ansi("Zum Installieren/Deinstallieren von Schnittstellen\nbenötigen Sie "
                               "Administratorrechte.\nKontaktieren Sie Ihren Systemadmininstrator"),
                  .caption = "Admin-Rechte erforderlich",
                  .icon = MsgIcon::kInformation});
  return false;
}

bool PortOperations::PortTakenBySystem(const TPortList& ports, std::string_view port) {
  // Exact match against the system list. A port not in it passes without a box.
  if (!ports.IsSystemPort(port)) return false;
  ui_.MessageBox({.text = Ansi("Dieser Port wird von einer anderen Anwendung benutzt. "
                               "Wählen\nSie bitte einen anderen Port."),
                  .caption = "Port belegt",
                  .icon = MsgIcon::kInformation});
  return true;
}

bool PortOperations::PortStillOpen(std::string_view port) {
  // Asks the open-port query at call time. A closed port passes without a box.
  if (!open_ports_.IsPortOpen(port)) return false;
  ui_.MessageBox({.text = Ansi("Der Port ist noch geöffnet. Eine geöffnete Schnittstelle\nkann "
                               "nicht deinstalliert werden.\nSchließen Sie bitte die Schnittstelle "
                               "und\nversuchen es nocheinmal."),
                  .caption = Ansi("Port geöffnet"),
                  .icon = MsgIcon::kInformation});
  return true;
}

bool PortOperations::ConfirmUninstall(std::string_view port) {
  const std::string text = Ansi("Sind Sie sicher, daß Sie den Dienst\n    \"") + std::string(port) +
                           "\"\ndeinstallieren wollen?";
  // Only an explicit Yes confirms. No, or closing the box, gives false.
  return ui_.MessageBox({.text = text,
                         .caption = Ansi("Bestätigung Deinstallation"),
                         .buttons = MsgButtons::kYesNo,
                         .icon = MsgIcon::kQuestion}) == MsgResult::kYes;
}

void PortOperations::UninstallPort(std::string_view port) {
  // An empty name returns before any call to the OS layer or the driver.
  if (port.empty()) return;
  os_.DeInstallService(port);
  // Runs after the deletion so that the re-read sees the port gone.
  driver_.RenumeratePorts();
  os_.StopSpooler();
  loop_.Sleep(kSpoolerPause);
  os_.StartSpooler();
}

}  // namespace vornik
