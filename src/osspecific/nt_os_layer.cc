/*
 * Implements the NT OS layer mostly by handing calls on. Port records go to the NT record store,
 * while master role, class of device and service address go to the driver settings. Service starts
 * and stops go to NtServiceControl, whose waits and boxes run through the user-interface context.
 * That control uses the manager given in the services when there is one and otherwise a manager
 * over the service store. Reopening a channel pauses on the event loop before opening the port's
 * device path again. Spooler restarts run as owned background objects.
 */
#include "osspecific/nt_os_layer.h"

#include "osspecific/driver_registry_keys.h"
#include "osspecific/nt_system_ports.h"
#include "platform/root_dir.h"
#include "portrecord/port_name.h"

namespace vornik {
namespace {

constexpr Milliseconds kReopenPause{400};

}  // namespace

NTSpecific::NTSpecific(const OsSpecificServices& services, const OsVersionTests& version)
    : OsSpecific(services),
      version_(version),
      records_(services.registry, services.ui, version.is_nt5),
      settings_(services.registry, kKolvoServiceKey, kVornikServiceKey),
      store_manager_(services.services),
      control_(services.service_manager ? *services.service_manager : store_manager_),
      ui_context_(services.loop, services.ui) {}

NTSpecific::~NTSpecific() = default;

bool NTSpecific::HasAdminAccess() { return NtHasAdminAccess(services_.registry); }

std::vector<TvCOMInfo> NTSpecific::GetAllInstallInfo() { return records_.GetAllInstallInfo(); }

void NTSpecific::DeInstallService(std::string_view port_name) {
  records_.DeInstallService(port_name);
}

std::optional<DeviceControlClient> NTSpecific::OpenDriver(const SerialPort* channel,
                                                          std::string_view channel_name) {
  // The channel object is only checked for presence; the device is opened by the name, which must
  // parse as a port name.
  if (channel == nullptr || !ParsePortName(channel_name)) return std::nullopt;
  return OpenDriverDevice(services_.root, channel_name);
}

void NTSpecific::CloseDriver(DriverInterface& /*driver*/) {}

std::string NTSpecific::GetServiceURL() { return settings_.GetServiceURL(); }

bool NTSpecific::GetSystemPorts(DriverInterface& /*driver*/, std::uint32_t size,
                                std::string* ports) {
  *ports = NtSystemPorts(services_.registry, size);
  // True in every case: a device map that cannot be read just adds no names.
  return true;
}

void NTSpecific::RegisterHandle(std::uint32_t channel_handle) {
  // Only on NT 5 and only when a mirel object was supplied; otherwise the handle is ignored.
  if (version_.is_nt5 && services_.mirel != nullptr) services_.mirel->_RegisterHandle(channel_handle);
}

void NTSpecific::SetMasterRole(bool try_master, bool force_master) {
  settings_.SetMasterRole(try_master, force_master);
}

void NTSpecific::GetMasterRole(bool* try_master, bool* force_master) {
  settings_.GetMasterRole(try_master, force_master);
}

void NTSpecific::SetCoD(const std::array<std::uint8_t, 3>& class_of_device) {
  settings_.SetCoD(class_of_device);
}

void NTSpecific::GetCoD(std::array<std::uint8_t, 3>* class_of_device) {
  settings_.GetCoD(class_of_device);
}

bool NTSpecific::GetInstallInfo(std::string_view port_name, TvCOMInfo* record) {
  return records_.GetInstallInfo(port_name, record);
}

bool NTSpecific::UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record) {
  return records_.UpdateInstallInfo(port_name, record);
}

std::unique_ptr<SerialPort> NTSpecific::Reopen(std::string_view channel_name) {
  // The pause comes first, so it happens even for a name that is then rejected.
  services_.loop.Sleep(kReopenPause);
  if (channel_name.empty() || !ParsePortName(channel_name)) return nullptr;
  std::uint32_t error = kErrorSuccess;
  return SerialPort::Open(DevicePath(services_.root, channel_name), &error);
}

std::unique_ptr<SerialPort> NTSpecific::StartDriverAndReopen(std::string_view channel_name) {
  // Not on NT 4, or when the driver does not start, nothing is reopened and no pause is made.
  if (!version_.is_nt4 || !StartDriverService()) return nullptr;
  return Reopen(channel_name);
}

std::unique_ptr<SerialPort> NTSpecific::StopProgramServiceAndReopen(
    std::string_view channel_name) {
  // A service that was not running also gives true from StopService, so the channel is reopened
  // then as well.
  if (!StopService(kProgramServiceName, /*wait_for_stop=*/false)) return nullptr;
  return Reopen(channel_name);
}

bool NTSpecific::StartProgramService() { return StartServiceByName(kProgramServiceName); }

bool NTSpecific::StopProgramService() { return StopService(kProgramServiceName, false); }

bool NTSpecific::IsProgramServiceRunning() { return control_.IsServiceRunning(kProgramServiceName); }

bool NTSpecific::StartDriverService() { return control_.StartService(kDriverServiceName); }

bool NTSpecific::StopDriverService() { return StopService(kDriverServiceName, false); }

bool NTSpecific::StartSpooler() { return StartServiceByName(kSpoolerServiceName); }

// Unlike the other stops, this one waits for the stopped state; StopService still reports true
// when that wait runs out.
bool NTSpecific::StopSpooler() { return StopService(kSpoolerServiceName, true); }

void NTSpecific::RestartSpoolerInBackground() {
  // Finished restarts are dropped before a new one is added, so the list holds only those still
  // running plus the new one.
  std::erase_if(restarts_, [](const std::unique_ptr<TRestartService>& restart) {
    return restart->Finished();
  });
  // The restart gets the same control and is handed SleepOnThisThread for its pauses.
  restarts_.push_back(std::make_unique<TRestartService>(control_, services_.loop, services_.ui,
                                                        SleepOnThisThread));
}

// The outcome is dropped; StartServiceByName has already shown a box for any failure.
void NTSpecific::ResumeSpooler() { StartSpooler(); }

bool NTSpecific::StartServiceByName(std::string_view name) {
  return control_.StartServiceByName(name, ui_context_);
}

bool NTSpecific::InstallService(TvCOMInfo& record, bool overwrite_without_asking) {
  return records_.InstallService(record, overwrite_without_asking);
}

std::string NTSpecific::GetSecurityKeyPath() { return std::string(kNtSecurityKey); }

bool NTSpecific::StopService(std::string_view name, bool wait_for_stop) {
  return control_.StopService(name, wait_for_stop, ui_context_);
}

bool NTSpecific::WaitForServiceState(std::string_view name, ServiceState wanted) {
  return control_.WaitForServiceState(name, wanted, ui_context_);
}

}  // namespace vornik
