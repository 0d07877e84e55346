#pragma once

#include <memory>
#include <vector>

#include "osspecific/driver_settings.h"
#include "osspecific/nt_port_record_store.h"
#include "osspecific/nt_service_control.h"
#include "osspecific/os_layer.h"
#include "osspecific/restart_service.h"
#include "osspecific/service_call_context.h"

namespace vornik {

// The OS layer of Windows NT 4 and Windows 2000 (and the other 5.x versions).
//
// Owns the spooler restarts it starts; destroying it waits for a running one to end.
class NTSpecific final : public OsSpecific {
 public:
  NTSpecific(const OsSpecificServices& services, const OsVersionTests& version);
  ~NTSpecific() override;

  bool HasAdminAccess() override;
  std::vector<TvCOMInfo> GetAllInstallInfo() override;
  void DeInstallService(std::string_view port_name) override;
  // The channel's own device takes the requests: no handle without an open channel.
  std::optional<DeviceControlClient> OpenDriver(const SerialPort* channel,
                                                std::string_view channel_name) override;
  // Nothing: the channel's handle is closed with the channel.
  void CloseDriver(DriverInterface& driver) override;
  std::string GetServiceURL() override;
  // Builds the list from the system's device maps; the driver is not asked.
  bool GetSystemPorts(DriverInterface& driver, std::uint32_t size, std::string* ports) override;
  void RegisterHandle(std::uint32_t channel_handle) override;
  void SetMasterRole(bool try_master, bool force_master) override;
  void GetMasterRole(bool* try_master, bool* force_master) override;
  void SetCoD(const std::array<std::uint8_t, 3>& class_of_device) override;
  void GetCoD(std::array<std::uint8_t, 3>* class_of_device) override;
  bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) override;
  bool UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record) override;

  // On NT 4 only: starts the driver service, waits 400 ms and opens the channel's device
  // `channel_name` (a port name) again; no handle otherwise or for an empty name.
  std::unique_ptr<SerialPort> StartDriverAndReopen(std::string_view channel_name) override;
  // Stops the program's service without waiting, waits 400 ms and opens the channel again.
  std::unique_ptr<SerialPort> StopProgramServiceAndReopen(std::string_view channel_name) override;
  bool StartProgramService() override;
  bool StopProgramService() override;
  bool IsProgramServiceRunning() override;
  bool StartDriverService() override;
  bool StopDriverService() override;
  bool StartSpooler() override;
  // Waits (handling the user interface's messages) until the spooler has stopped.
  bool StopSpooler() override;
  void RestartSpoolerInBackground() override;
  void ResumeSpooler() override;
  bool StartServiceByName(std::string_view name) override;

  bool InstallService(TvCOMInfo& record, bool overwrite_without_asking) override;
  std::string GetSecurityKeyPath() override;

  // See NtServiceControl; on the user-interface thread.
  bool StopService(std::string_view name, bool wait_for_stop);
  bool WaitForServiceState(std::string_view name, ServiceState wanted);

 private:
  // Waits 400 ms and opens the channel's device again; no handle for an empty name or one that
  // is no port name.
  std::unique_ptr<SerialPort> Reopen(std::string_view channel_name);

  const OsVersionTests version_;
  NtPortRecordStore records_;
  DriverSettings settings_;
  StoreServiceControlManager store_manager_;
  NtServiceControl control_;
  UiThreadServiceContext ui_context_;
  std::vector<std::unique_ptr<TRestartService>> restarts_;
};

}  // namespace vornik
