#pragma once

#include "osspecific/driver_settings.h"
#include "osspecific/os_layer.h"
#include "osspecific/win9x_port_record_store.h"

namespace vornik {

// The OS layer of Windows 95, 98 and ME: the driver's own device takes the requests, the
// driver lists the system's ports, and no service is touched.
class Win9xSpecific final : public OsSpecific {
 public:
  explicit Win9xSpecific(const OsSpecificServices& services);

  // Always true: Windows 9x knows no restricted users.
  bool HasAdminAccess() override;
  std::vector<TvCOMInfo> GetAllInstallInfo() override;
  void DeInstallService(std::string_view port_name) override;
  // The driver's device "kolvo.vxd"; empty when the driver does not offer it.
  std::optional<DeviceControlClient> OpenDriver(const SerialPort* channel,
                                                std::string_view channel_name) override;
  void CloseDriver(DriverInterface& driver) override;
  std::string GetServiceURL() override;
  // Nothing: the library exists only on Windows NT.
  void RegisterHandle(std::uint32_t channel_handle) override;
  void SetMasterRole(bool try_master, bool force_master) override;
  void GetMasterRole(bool* try_master, bool* force_master) override;
  void SetCoD(const std::array<std::uint8_t, 3>& class_of_device) override;
  void GetCoD(std::array<std::uint8_t, 3>* class_of_device) override;
  bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) override;
  bool UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record) override;
  bool InstallService(TvCOMInfo& record, bool overwrite_without_asking) override;
  std::string GetSecurityKeyPath() override;

 private:
  Win9xPortRecordStore records_;
  DriverSettings settings_;
};

}  // namespace vornik
