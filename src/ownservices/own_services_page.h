#pragma once

#include "ownservices/ask_own_service.h"
#include "ownservices/own_services.h"
#include "ports/port_list.h"
#include "ports/port_operations.h"
#include "ports/remote_install.h"
#include "ports/remote_services.h"

namespace vornik {

class DriverInterface;
class OsSpecific;
class UiServices;

// What the flows of the page "Eigene Dienste" work with; everything outlives the page.
struct OwnServicesEnvironment {
  UiServices& ui;
  OsSpecific& os;
  DriverInterface& driver;
  PortOperations& operations;
  TOwnServices& table;
  TFAskOwnService& dialog;
  // The remote services: their ports leave the offer's free ports, and an own service that
  // takes a remote service's port removes its row.
  TRemoteServices& remote_services;
  const TPortList& ports;
  DeviceTree& tree;
};

// The flows of the page "Eigene Dienste": installing an own service with the dialog, and
// uninstalling the selected one.
//
// User-interface thread only.
class OwnServicesPage {
 public:
  explicit OwnServicesPage(const OwnServicesEnvironment& environment) : env_(environment) {}

  // "Installieren": asks for the port and type, stores the record, has the driver re-read the
  // records and lists the port; when no application was started for it, the user is told to
  // open the port from one.
  void InstallOwnService();
  // "Deinstallieren": removes the selected port, unless it is open or the user says No.
  void UninstallSelected();

 private:
  OwnServicesEnvironment env_;
};

}  // namespace vornik
