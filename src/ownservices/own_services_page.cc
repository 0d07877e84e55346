/*
 * Runs the two flows of the own-services page against the references in the environment. Each flow
 * returns at its first refused check and then changes nothing more. Installing goes through the
 * admin check, the dialog, the port check, the stored record, the driver's re-read, the table row,
 * removal of a remote row, and a repaint, in that order.
 */
#include "ownservices/own_services_page.h"

#include "osspecific/driver_interface.h"
#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "ui/ui_services.h"

namespace vornik {

void OwnServicesPage::InstallOwnService() {
  if (!env_.operations.RequireAdmin()) return;
  if (env_.ui.RunModal(env_.dialog) != static_cast<int>(MsgResult::kOk)) return;
  const std::string port = env_.dialog.ChosenPort();
  if (env_.operations.PortTakenBySystem(env_.ports, port)) return;
  TvCOMInfo record = env_.dialog.Record();
  // The record is stored before the driver re-reads the port records, so the re-read sees the new
  // port. A failed store ends the flow before the table changes.
  if (!env_.os.InstallService(record, false)) return;
  env_.driver.RenumeratePorts();
  bool started = false;
  // A port that is already listed only takes the new service text, so no application is started
  // and the hint below is shown.
  env_.table.AddOwnService(record, &started);
  // The chosen port may have been a remote service's row; that row is dropped once the own service
  // takes the port.
  env_.remote_services.RemoveRemoteService(port);
  env_.tree.Repaint();
  if (!started) {
    env_.ui.MessageBox(
        {.text = Ansi("Um den soeben installierten eigenen Dienst\neinem anderen fremden Gerät "
                      "zur Verfügung zu\nstellen, müssen Sie die eben erzeugte virtuelle\nCOM "
                      "von einer Applikation aus öffnen."),
         .caption = "Eigener Dienst",
         .icon = MsgIcon::kInformation});
  }
}

void OwnServicesPage::UninstallSelected() {
  if (!env_.operations.RequireAdmin()) return;
  const std::string port = env_.table.SelectedPort();
  if (port.empty() || env_.operations.PortStillOpen(port) ||
      !env_.operations.ConfirmUninstall(port)) {
    return;
  }
  // RemoveSelected runs first and removes the row, and the port it returns is the one passed to
  // UninstallPort.
  env_.operations.UninstallPort(env_.table.RemoveSelected());
  env_.tree.Repaint();
}

}  // namespace vornik
