#pragma once

#include <string>

#include "driver/link_key_store.h"
#include "platform/registry.h"

namespace vornik::driver {

// The link keys in the machine's registry, one key per pair of local adapter and remote device
// below the driver's security key (Services\Kolvo\Security on the NT family,
// Enum\BLUETOOTH\Security on the 9x family), named by the two address texts; values LinkKey
// (binary) and DeviceName.
class RegistryLinkKeys final : public LinkKeyStore {
 public:
  // `registry` outlives this object.
  RegistryLinkKeys(Registry& registry, bool nt_family, const BD_ADDR& local);

  // kAbsent only when the registry says the key or its LinkKey value does not exist.
  KeyPresence LinkKeyPresence(const BD_ADDR& remote) override;
  void StoreLinkKey(const BD_ADDR& remote, const LinkKey& key, std::string_view name) override;
  bool DeleteLinkKey(const BD_ADDR& remote) override;

  // The pairing key's path, for tests.
  std::string KeyPath(const BD_ADDR& remote) const;

 private:
  Registry& registry_;
  std::string local_key_;  // the security key and the local address text
};

}  // namespace vornik::driver
