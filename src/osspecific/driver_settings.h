#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vornik {

// The driver's settings in the machine's registry: the master-role wishes and the adapter's own
// Class of Device in `settings_key`, and the address of the online service in `service_url_key`.
// Which keys these are depends on the Windows family. Failures are silent, as the settings page
// and the Info page expect. Any thread; each call opens and closes its own key.
class DriverSettings {
 public:
  // `registry` outlives the object.
  DriverSettings(Registry& registry, std::string_view settings_key,
                 std::string_view service_url_key);

  // The text value ServiceURL; empty when it or its key is missing or of another kind.
  std::string GetServiceURL() const;

  // TryBeingMaster, then ForceBeingMaster, each 1-byte binary 0 or 1. Nothing when the key does
  // not open; a failing write ends the operation.
  void SetMasterRole(bool try_master, bool force_master) const;
  // Outputs unchanged when the key does not open. A missing value reads false; a value of another
  // kind or size makes both false.
  void GetMasterRole(bool* try_master, bool* force_master) const;

  // The 3-byte binary value CoD, in HCI order.
  void SetCoD(const std::array<std::uint8_t, 3>& class_of_device) const;
  // Output unchanged when the key or the value is missing or the value is no 3 bytes.
  void GetCoD(std::array<std::uint8_t, 3>* class_of_device) const;

 private:
  Registry& registry_;
  const std::string settings_key_;
  const std::string service_url_key_;
};

}  // namespace vornik
