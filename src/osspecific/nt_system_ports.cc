/*
 * Lists the system's serial and parallel port names from the registry's device maps as one
 * comma-separated string. It also tests for admin rights by opening the serial map with full
 * access.
 */
#include "osspecific/nt_system_ports.h"

#include <string_view>
#include <vector>

#include "osspecific/driver_registry_keys.h"

namespace vornik {
namespace {

constexpr std::string_view kDosDevicesPrefix = "\\DosDevices\\";

void Collect(Registry& registry, std::string_view key_path, std::string* ports) {
  RegKey key;
  // A missing map is created and opened again; when either step fails, it adds no names.
  if (key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, key_path) != kErrorSuccess) {
    RegKey created;
    if (created.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, key_path) != kErrorSuccess) return;
    created.Close();
    if (key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, key_path) != kErrorSuccess) return;
  }
  std::vector<RegEntry> values;
  if (key.EnumerateValues(&values) != kErrorSuccess) return;
  for (const RegEntry& entry : values) {
    // Only string values count, and empty ones are skipped; "\DosDevices\COM1" becomes "COM1".
    if (entry.value.kind != RegKind::kSz) continue;
    std::string data = entry.value.AsText();
    if (data.empty()) continue;
    if (data.starts_with(kDosDevicesPrefix)) data.erase(0, kDosDevicesPrefix.size());
    if (!ports->empty()) *ports += ',';
    *ports += data;
  }
}

}  // namespace

std::string NtSystemPorts(Registry& registry, std::size_t size) {
  std::string ports;
  Collect(registry, kSerialCommKey, &ports);
  Collect(registry, kParallelPortsKey, &ports);
  // `size` leaves room for a terminator: size 0 gives an empty string, and "COM1,COM2" with size 6
  // keeps "COM1,".
  if (size == 0) return {};
  if (ports.size() > size - 1) ports.resize(size - 1);
  return ports;
}

bool NtHasAdminAccess(Registry& registry) {
  RegKey key;
  return key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, kSerialCommKey, RegAccess::kAllAccess) ==
         kErrorSuccess;
}

}  // namespace vornik
