#pragma once

#include <functional>
#include <string_view>

#include "ports/ask_remote_service.h"
#include "ports/change_security_settings.h"
#include "ports/port_list.h"
#include "ports/port_operations.h"
#include "ports/port_seams.h"
#include "ports/remote_install.h"
#include "ports/remote_services.h"
#include "ports/test_con.h"

namespace vornik {

class Button;
class DriverInterface;
class EventLoop;
class OsSpecific;
class StringGrid;
class UiServices;
struct TSpecialFuncs;

// What the page "Fremde Dienste" and its flows work with; everything outlives the page.
struct RemoteServicesEnvironment {
  UiServices& ui;
  EventLoop& loop;
  OsSpecific& os;
  DriverInterface& driver;
  C99Writer write_c99;
  StringGrid& grid;
  Button& uninstall_button;
  Button& properties_button;
  int screen_width;
  const OpenPortQuery& open_ports;
  const DeviceNames& device_names;
  ApplicationStarter& applications;
  DeviceTree& tree;
  // Null while the program has no own-services table.
  OwnServiceTable* own_services;
  const TSpecialFuncs& special_funcs;
  bool is_9x;
  std::function<bool()> role_switch_capable;
  std::function<bool()> hcrp_supported;
};

// The remote services of the main window: the table of installed remote ports, the system's
// port list, the dialogs of the install, the properties and the connection test, and the flows
// that load, uninstall, change and install remote services. Made with the main window.
//
// User-interface thread only.
class RemoteServicesPage {
 public:
  explicit RemoteServicesPage(const RemoteServicesEnvironment& environment);
  RemoteServicesPage(const RemoteServicesPage&) = delete;
  RemoteServicesPage& operator=(const RemoteServicesPage&) = delete;

  // Once at start, before the system's ports are read: every stored record becomes a row of its
  // table, and its port one of the program's own.
  void LoadPortRecords();
  // The page's button "Deinstallieren".
  void UninstallSelected();
  // The button "Eigenschaften" and a double click on the grid.
  void ShowProperties();
  void RefreshDeviceNames() { table_.RefreshDeviceNames(device_names_); }

  TRemoteServices& Table() { return table_; }
  TPortList& Ports() { return ports_; }
  PortOperations& Operations() { return operations_; }
  RemoteServiceInstall& Install() { return install_; }
  TFAskRemoteService& AskRemoteService() { return ask_remote_service_; }
  TFChangeSecuritySettings& ChangeSecuritySettings() { return change_security_settings_; }
  TFTestCon& TestCon() { return test_con_; }

 private:
  UiServices& ui_;
  OsSpecific& os_;
  DriverInterface& driver_;
  const DeviceNames& device_names_;
  DeviceTree& tree_;
  OwnServiceTable* own_services_;
  TRemoteServices table_;
  TPortList ports_;
  PortOperations operations_;
  TFTestCon test_con_;
  TFChangeSecuritySettings change_security_settings_;
  TFAskRemoteService ask_remote_service_;
  RemoteServiceInstall install_;
};

}  // namespace vornik
