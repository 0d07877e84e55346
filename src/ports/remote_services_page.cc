/*
 * Builds the remote-services table, the port list, the port operations, the dialogs and the
 * install flow from one environment, and wires the page's buttons and grid to them.
 * LoadPortRecords fills the tables once from the stored records; uninstall and properties then act
 * on the grid's selected row. The install object shares this page's table, port list and dialogs
 * rather than its own copies.
 */
#include "ports/remote_services_page.h"

#include <vector>

#include "osspecific/driver_interface.h"
#include "osspecific/os_layer.h"
#include "portrecord/port_name.h"
#include "ui/button.h"
#include "ui/string_grid.h"

namespace vornik {

// Members are built in declaration order; install_ is declared last because it holds references to
// operations_, table_, ports_, test_con_ and ask_remote_service_, and moving it up would bind it
// to objects not yet built.
RemoteServicesPage::RemoteServicesPage(const RemoteServicesEnvironment& environment)
    : ui_(environment.ui),
      os_(environment.os),
      driver_(environment.driver),
      device_names_(environment.device_names),
      tree_(environment.tree),
      own_services_(environment.own_services),
      table_(environment.grid, environment.uninstall_button, environment.properties_button,
             environment.screen_width),
      operations_(environment.ui, environment.loop, environment.os, environment.driver,
                  environment.open_ports),
      test_con_(environment.ui, environment.loop, environment.os, environment.driver,
                environment.write_c99),
      change_security_settings_(environment.device_names, environment.role_switch_capable),
      ask_remote_service_(environment.role_switch_capable),
      install_({.ui = environment.ui,
                .os = environment.os,
                .driver = environment.driver,
                .operations = operations_,
                .remote_services = table_,
                .own_services = environment.own_services,
                .ports = ports_,
                .dialog = ask_remote_service_,
                .test = test_con_,
                .applications = environment.applications,
                .tree = environment.tree,
                .special_funcs = environment.special_funcs,
                .is_9x = environment.is_9x,
                .hcrp_supported = environment.hcrp_supported}) {
  // The handlers capture this; the page cannot be copied, so the pointer always names the page
  // that set them.
  environment.uninstall_button.on_click = [this] { UninstallSelected(); };
  environment.properties_button.on_click = [this] { ShowProperties(); };
  environment.grid.on_dbl_click = [this] { ShowProperties(); };
}

void RemoteServicesPage::LoadPortRecords() {
  for (const TvCOMInfo& record : os_.GetAllInstallInfo()) {
    // A port name the driver could not take stays out of the tables, so that nothing the user
    // does with it can reach a path or a key.
    const std::optional<PortName> port = ParsePortName(record.PORTNAME);
    if (!port || port->IsChannel()) continue;
    // Local records reach the own-services table only when there is one, but their port joins the
    // program's own ports either way.
    if (!record.LocalService) {
      table_.AddRemoteService(record);
    } else if (own_services_ != nullptr) {
      own_services_->AddOwnService(record);
    }
    ports_.AddOwnPort(record.PORTNAME);
  }
}

void RemoteServicesPage::UninstallSelected() {
  if (!operations_.RequireAdmin()) return;
  const std::string port = table_.SelectedPort();
  // Checked in this order so the question is asked only for a selected port that is not open.
  if (port.empty() || operations_.PortStillOpen(port) || !operations_.ConfirmUninstall(port)) {
    return;
  }
  // The row goes first, then the port itself, then every tree node that still showed it.
  table_.RemoveSelected();
  operations_.UninstallPort(port);
  tree_.ClearPortName(port);
  tree_.Repaint();
}

void RemoteServicesPage::ShowProperties() {
  TvCOMInfo record;
  bool authentication_on = false;
  if (!table_.EditSecurity(record, &authentication_on, os_, change_security_settings_, ui_)) {
    return;
  }
  // Ports are re-enumerated after every stored change; the test runs only when the change switched
  // authentication on.
  driver_.RenumeratePorts();
  // The test keeps a pointer to this local record, which lives until the modal test window returns
  // inside this call.
  if (authentication_on) test_con_.RunConnectionTest(record);
}

}  // namespace vornik
