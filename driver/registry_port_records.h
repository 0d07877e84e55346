#pragma once

#include <vector>

#include "driver/port_record.h"
#include "platform/registry.h"

namespace vornik::driver {

// Reads the virtual port records from the machine's registry in the layout of either Windows
// family: on the NT family one key per port below the driver's Devices\COMM and Devices\LPT keys,
// named by port number − 1; on the 9x family one key per port below Enum\BLUETOOTH\COM, named by
// its value PORTNAME. The driver's own channel, keys that name no valid port and records with a
// bad value are skipped.
class RegistryPortRecords final : public PortRecordSource {
 public:
  // `registry` outlives this object.
  RegistryPortRecords(Registry& registry, bool nt_family) : registry_(registry), nt_(nt_family) {}

  // A list key that does not exist holds no records; any other failure of the registry is one.
  std::optional<std::vector<PortRecord>> ReadPortRecords() override;

 private:
  bool ReadNt(std::string_view list_key, bool lpt, std::vector<PortRecord>* records);
  bool Read9x(std::vector<PortRecord>* records);

  Registry& registry_;
  bool nt_;
};

}  // namespace vornik::driver
