/*
 * Reads and writes the driver's registry values through RegKey. Each method opens its own key
 * below HKEY_LOCAL_MACHINE, with full access only for writes. Reads leave their outputs unchanged
 * on failure. ReadFlag's three states let GetMasterRole tell a missing flag, which reads false,
 * from a malformed one.
 */
#include "osspecific/driver_settings.h"

#include <algorithm>
#include <vector>

namespace vornik {
namespace {

// kBad covers read errors and values of the wrong kind or size.
enum class Flag { kFalse, kTrue, kBad };

Flag ReadFlag(const RegKey& key, std::string_view name) {
  RegValue value;
  const WinError error = key.ReadValue(name, &value);
  // A missing value is an ordinary false, not an error.
  if (error == kErrorFileNotFound) return Flag::kFalse;
  if (error != kErrorSuccess || value.kind != RegKind::kBinary || value.data.size() != 1) {
    return Flag::kBad;
  }
  // Any non-zero byte reads true, 0x02 too.
  return value.data[0] != 0 ? Flag::kTrue : Flag::kFalse;
}

}  // namespace

DriverSettings::DriverSettings(Registry& registry, std::string_view settings_key,
                               std::string_view service_url_key)
    : registry_(registry), settings_key_(settings_key), service_url_key_(service_url_key) {}

std::string DriverSettings::GetServiceURL() const {
  RegKey key;
  std::string url;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, service_url_key_) != kErrorSuccess ||
      key.ReadString("ServiceURL", &url) != kErrorSuccess) {
    return {};
  }
  return url;
}

void DriverSettings::SetMasterRole(bool try_master, bool force_master) const {
  RegKey key;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, settings_key_, RegAccess::kAllAccess) !=
      kErrorSuccess) {
    return;
  }
  const std::uint8_t try_byte = try_master ? 1 : 0;
  const std::uint8_t force_byte = force_master ? 1 : 0;
  // ForceBeingMaster is not tried after TryBeingMaster fails.
  if (key.WriteBinary("TryBeingMaster", std::span(&try_byte, 1)) != kErrorSuccess) return;
  key.WriteBinary("ForceBeingMaster", std::span(&force_byte, 1));
}

void DriverSettings::GetMasterRole(bool* try_master, bool* force_master) const {
  RegKey key;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, settings_key_) != kErrorSuccess) return;
  const Flag try_flag = ReadFlag(key, "TryBeingMaster");
  const Flag force_flag = ReadFlag(key, "ForceBeingMaster");
  // One bad flag clears both outputs, even one that was read well.
  if (try_flag == Flag::kBad || force_flag == Flag::kBad) {
    *try_master = false;
    *force_master = false;
    return;
  }
  *try_master = try_flag == Flag::kTrue;
  *force_master = force_flag == Flag::kTrue;
}

void DriverSettings::SetCoD(const std::array<std::uint8_t, 3>& class_of_device) const {
  RegKey key;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, settings_key_, RegAccess::kAllAccess) !=
      kErrorSuccess) {
    return;
  }
  // The bytes are stored as given, in the order WriteClassOfDevice returns them.
  key.WriteBinary("CoD", class_of_device);
}

void DriverSettings::GetCoD(std::array<std::uint8_t, 3>* class_of_device) const {
  RegKey key;
  std::vector<std::uint8_t> bytes;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, settings_key_) != kErrorSuccess ||
      key.ReadBinary("CoD", &bytes) != kErrorSuccess || bytes.size() != class_of_device->size()) {
    return;
  }
  std::copy(bytes.begin(), bytes.end(), class_of_device->begin());
}

}  // namespace vornik
