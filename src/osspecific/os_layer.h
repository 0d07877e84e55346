#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/bd_addr.h"
#include "osspecific/driver_interface.h"
#include "osspecific/os_layer_services.h"
#include "osspecific/pairing_keys.h"
#include "platform/device_control.h"
#include "platform/serial_port.h"
#include "portrecord/tvcom_info.h"

namespace vornik {

// Everything that depends on the Windows family: where the driver keeps its settings, how
// virtual ports are registered, how the system's ports are listed, how the driver's services are
// controlled. The rest of the program asks the one instance (OsSpecificSelector) and never tests
// the system itself. The numbers in the comments are the operations' slots in the virtual table,
// whose order the interface has always kept.
//
// Thread rules: the user-interface thread, except where an operation says otherwise.
class OsSpecific {
 public:
  virtual ~OsSpecific() = default;
  OsSpecific(const OsSpecific&) = delete;
  OsSpecific& operator=(const OsSpecific&) = delete;

  // 0: whether the user may change the machine's port configuration.
  virtual bool HasAdminAccess() = 0;
  // 1: all port records except the channel's; the caller owns them.
  virtual std::vector<TvCOMInfo> GetAllInstallInfo() = 0;
  // 2
  virtual void DeInstallService(std::string_view port_name) = 0;
  // 3: the handle for the driver's requests, given the open channel and its device name; empty
  // when there is none.
  virtual std::optional<DeviceControlClient> OpenDriver(const SerialPort* channel,
                                                        std::string_view channel_name) = 0;
  // 4: lets go of what OpenDriver opened.
  virtual void CloseDriver(DriverInterface& driver) = 0;
  // 6: the online service's address; empty when unknown.
  virtual std::string GetServiceURL() = 0;
  // 7: the system's port names, ","-joined, at most `size` - 1 characters. Base: GET_PORT_LIST
  // on the driver handle.
  virtual bool GetSystemPorts(DriverInterface& driver, std::uint32_t size, std::string* ports);
  // 9: hands the opened channel's handle to the driver package's library where it wants it.
  virtual void RegisterHandle(std::uint32_t channel_handle) = 0;
  // 10 to 13: the driver's master-role wishes and the adapter's own Class of Device.
  virtual void SetMasterRole(bool try_master, bool force_master) = 0;
  virtual void GetMasterRole(bool* try_master, bool* force_master) = 0;
  virtual void SetCoD(const std::array<std::uint8_t, 3>& class_of_device) = 0;
  virtual void GetCoD(std::array<std::uint8_t, 3>* class_of_device) = 0;
  // 14, 15
  virtual bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) = 0;
  virtual bool UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record) = 0;

  // 16 to 27: the driver's services. The base touches no service.
  // 16: base: no handle.
  virtual std::unique_ptr<SerialPort> StartDriverAndReopen(std::string_view channel_name);
  // 17: base: no handle.
  virtual std::unique_ptr<SerialPort> StopProgramServiceAndReopen(std::string_view channel_name);
  // 18: base: false.
  virtual bool StartProgramService();
  // 19: base: false.
  virtual bool StopProgramService();
  // 20: base: true.
  virtual bool IsProgramServiceRunning();
  // 21: base: false.
  virtual bool StartDriverService();
  // 22: base: false.
  virtual bool StopDriverService();
  // 23: base: true.
  virtual bool StartSpooler();
  // 24: base: true.
  virtual bool StopSpooler();
  // 25: base: nothing.
  virtual void RestartSpoolerInBackground();
  // 26: base: nothing.
  virtual void ResumeSpooler();
  // 27: base: false.
  virtual bool StartServiceByName(std::string_view name);

  // 33: stores the record; asks before an existing one is overwritten unless told not to.
  virtual bool InstallService(TvCOMInfo& record, bool overwrite_without_asking) = 0;
  // 34: the driver's key of the pairings.
  virtual std::string GetSecurityKeyPath() = 0;

  // Stored device names and link keys, below GetSecurityKeyPath() (see PairingKeys).
  void StoreDeviceName(const BD_ADDR& local, const BD_ADDR& remote, std::string_view name);
  std::vector<Pairing> ListPairings(const BD_ADDR& local);
  bool DeletePairing(const BD_ADDR& local, std::string_view remote_address_text);

 protected:
  explicit OsSpecific(const OsSpecificServices& services) : services_(services) {}

  OsSpecificServices services_;

 private:
  PairingKeys Pairings();
};

}  // namespace vornik
