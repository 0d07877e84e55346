/*
 * Base behaviour shared by both Windows families. The port list comes from the driver handle, and
 * the service operations give fixed results without touching any service. The pairing operations
 * each build a fresh PairingKeys on the registry, the Ui services and the family's security key
 * path.
 */
#include "osspecific/os_layer.h"

namespace vornik {

bool OsSpecific::GetSystemPorts(DriverInterface& driver, std::uint32_t size, std::string* ports) {
  // When the driver returns an empty optional, `*ports` is left untouched, so the caller keeps
  // whatever it held before.
  std::optional<std::string> list = driver.GetPortList(size);
  if (!list) return false;
  *ports = std::move(*list);
  return true;
}

std::unique_ptr<SerialPort> OsSpecific::StartDriverAndReopen(std::string_view /*channel_name*/) {
  return nullptr;
}

std::unique_ptr<SerialPort> OsSpecific::StopProgramServiceAndReopen(
    std::string_view /*channel_name*/) {
  return nullptr;
}

bool OsSpecific::StartProgramService() { return false; }
bool OsSpecific::StopProgramService() { return false; }
bool OsSpecific::IsProgramServiceRunning() { return true; }
bool OsSpecific::StartDriverService() { return false; }
bool OsSpecific::StopDriverService() { return false; }
bool OsSpecific::StartSpooler() { return true; }
bool OsSpecific::StopSpooler() { return true; }
void OsSpecific::RestartSpoolerInBackground() {}
void OsSpecific::ResumeSpooler() {}
bool OsSpecific::StartServiceByName(std::string_view /*name*/) { return false; }

// GetSecurityKeyPath() is asked again on every pairing operation, because nothing is cached
// between calls.
PairingKeys OsSpecific::Pairings() {
  return PairingKeys(services_.registry, services_.ui, GetSecurityKeyPath());
}

void OsSpecific::StoreDeviceName(const BD_ADDR& local, const BD_ADDR& remote,
                                 std::string_view name) {
  Pairings().StoreDeviceName(local, remote, name);
}

std::vector<Pairing> OsSpecific::ListPairings(const BD_ADDR& local) {
  return Pairings().ListPairings(local);
}

bool OsSpecific::DeletePairing(const BD_ADDR& local, std::string_view remote_address_text) {
  return Pairings().DeletePairing(local, remote_address_text);
}

}  // namespace vornik
