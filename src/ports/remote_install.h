#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/bd_addr.h"
#include "platform/time_stamp.h"
#include "sdp/uuid.h"

namespace vornik {

class ApplicationStarter;
class DriverInterface;
class OsSpecific;
class OwnServiceTable;
class PortOperations;
class TFAskRemoteService;
class TFTestCon;
class TPortList;
class TRemoteServices;
class UiServices;
struct TSpecialFuncs;
struct TvCOMInfo;

// What the install takes from a service node of the device tree and its device.
struct ServiceToInstall {
  BD_ADDR address{};
  std::array<std::uint8_t, 3> class_of_device{};
  std::uint8_t page_scan_period_mode = 0;
  std::uint8_t page_scan_repetition_mode = 0;
  std::uint8_t page_scan_mode = 0;
  std::string device_name;
  // The PSM of the device's own identification service, 0 without one.
  std::uint16_t id_psm = 0;
  // The service record's type: 1 RFCOMM, 2 HCRP, 3 OBEX Object Push, else 0 or 4.
  std::uint8_t record_type = 0;
  std::uint16_t psm = 0;
  std::uint8_t scn = 0;
  std::uint16_t psm_data = 0;
  std::uint16_t psm_control = 0;
  std::uint16_t psm_notification = 0;
  Uuid uuid{};
  std::string service_name;
  std::string service_description;
  std::string provider_name;
  // When the service was last queried.
  LocalDateTime queried;
};

// A service node of the device tree, as the install and uninstall see it.
class TreeService {
 public:
  virtual ~TreeService() = default;
  virtual ServiceToInstall Describe() const = 0;
  // The port the service is installed on; empty when none.
  virtual std::string PortName() const = 0;
  // This service and every equal service of its device show the port, or forget it.
  virtual void SetPortName(std::string_view port) = 0;
  virtual void ClearServicePortName() = 0;
};

// The device tree around the service nodes.
class DeviceTree {
 public:
  virtual ~DeviceTree() = default;
  // No service node shows the port any longer.
  virtual void ClearPortName(std::string_view port) = 0;
  virtual void Repaint() = 0;
};

// Installing a service of a remote device as a virtual port, and uninstalling it, from the
// device tree; the tree itself chooses between the two and checks the user's rights first
// (PortOperations::RequireAdmin). Everything named at construction outlives the object.
//
// User-interface thread only; the dialog, the connection test and the uninstall's spooler
// restart run inside the calls.
class RemoteServiceInstall {
 public:
  struct Parts {
    UiServices& ui;
    OsSpecific& os;
    DriverInterface& driver;
    PortOperations& operations;
    TRemoteServices& remote_services;
    // Null while the program has no own-services table.
    OwnServiceTable* own_services;
    TPortList& ports;
    TFAskRemoteService& dialog;
    TFTestCon& test;
    ApplicationStarter& applications;
    DeviceTree& tree;
    const TSpecialFuncs& special_funcs;
    bool is_9x;
    // Whether the driver confirmed its support of the Hardcopy Cable Replacement profile.
    std::function<bool()> hcrp_supported;
  };

  explicit RemoteServiceInstall(const Parts& parts);

  void InstallFromTree(TreeService& service);
  // No question: the tree's command is explicit enough.
  void UninstallFromTree(TreeService& service);
  // The port the service was installed on; empty when nothing was installed.
  std::string InstallRemoteService(const ServiceToInstall& service);

 private:
  // The port from the setting or the dialog; empty when there is none to take.
  std::string ChoosePort(const ServiceToInstall& service, std::uint16_t* id_psm);
  void FillRecord(const ServiceToInstall& service, std::uint16_t id_psm, TvCOMInfo& record) const;

  Parts parts_;
};

}  // namespace vornik
