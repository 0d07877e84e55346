/*
 * Forwards most of the Windows 9x OS layer to two helpers: port records go to the record store,
 * and role and class-of-device settings go to the driver settings on the Bluetooth class key. The
 * driver is reached through its device socket below the root folder. The admin check and handle
 * registration give fixed answers and touch nothing.
 */
#include "osspecific/win9x_os_layer.h"

#include <system_error>

#include "osspecific/driver_registry_keys.h"
#include "platform/root_dir.h"

namespace vornik {

Win9xSpecific::Win9xSpecific(const OsSpecificServices& services)
    : OsSpecific(services),
      records_(services.registry, services.ui),
      settings_(services.registry, kBluetoothClassKey, kBluetoothClassKey) {}

bool Win9xSpecific::HasAdminAccess() { return true; }

std::vector<TvCOMInfo> Win9xSpecific::GetAllInstallInfo() { return records_.GetAllInstallInfo(); }

void Win9xSpecific::DeInstallService(std::string_view port_name) {
  records_.DeInstallService(port_name);
}

std::optional<DeviceControlClient> Win9xSpecific::OpenDriver(const SerialPort* /*channel*/,
                                                             std::string_view /*channel_name*/) {
  // The channel and its name play no part: every call opens the same driver device.
  DeviceControlClient driver = OpenDriverDevice(services_.root, kKolvoDevice);
  std::error_code error;
  // The error_code overload of exists returns false on an error, so a check that fails counts as
  // an absent driver.
  if (!std::filesystem::exists(driver.socket_path(), error)) return std::nullopt;
  return driver;
}

void Win9xSpecific::CloseDriver(DriverInterface& driver) { driver.Close(); }

std::string Win9xSpecific::GetServiceURL() { return settings_.GetServiceURL(); }

void Win9xSpecific::RegisterHandle(std::uint32_t /*channel_handle*/) {}

void Win9xSpecific::SetMasterRole(bool try_master, bool force_master) {
  settings_.SetMasterRole(try_master, force_master);
}

void Win9xSpecific::GetMasterRole(bool* try_master, bool* force_master) {
  settings_.GetMasterRole(try_master, force_master);
}

void Win9xSpecific::SetCoD(const std::array<std::uint8_t, 3>& class_of_device) {
  settings_.SetCoD(class_of_device);
}

void Win9xSpecific::GetCoD(std::array<std::uint8_t, 3>* class_of_device) {
  settings_.GetCoD(class_of_device);
}

bool Win9xSpecific::GetInstallInfo(std::string_view port_name, TvCOMInfo* record) {
  return records_.GetInstallInfo(port_name, record);
}

bool Win9xSpecific::UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record) {
  return records_.UpdateInstallInfo(port_name, record);
}

bool Win9xSpecific::InstallService(TvCOMInfo& record, bool overwrite_without_asking) {
  return records_.InstallService(record, overwrite_without_asking);
}

// The fixed Windows 9x security key, copied into a new string on each call.
std::string Win9xSpecific::GetSecurityKeyPath() { return std::string(kWin9xSecurityKey); }

}  // namespace vornik
