#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/bd_addr.h"
#include "platform/registry.h"
#include "ui/ui_services.h"

namespace vornik {

// One paired remote device: the name of its key (the remote address text) and its stored name.
struct Pairing {
  std::string address_text;
  std::string name;

  bool operator==(const Pairing&) const = default;
};

// The driver keeps one key per pair of local adapter and remote device below its security key
// (HKEY_LOCAL_MACHINE): <security key>\<local address text>\<remote address text>, with the
// driver's LinkKey and the program's DeviceName. Only on the user-interface thread (boxes).
class PairingKeys {
 public:
  // `registry` and `ui` outlive the object.
  PairingKeys(Registry& registry, UiServices& ui, std::string_view security_key);

  // Writes DeviceName into the pair's key, creating it when needed; an empty name is not
  // stored. Registry failures are ignored.
  void StoreDeviceName(const BD_ADDR& local, const BD_ADDR& remote, std::string_view name) const;

  // The remote devices below the local adapter's key that hold a LinkKey, in the registry's
  // order, each with its DeviceName (empty when missing). Empty when the adapter's key cannot be
  // read; a remote key that cannot be opened ends the list there.
  std::vector<Pairing> ListPairings(const BD_ADDR& local) const;

  // Deletes the pair's LinkKey (DeviceName and the key stay). False when `remote_address_text`
  // is no address text, the key does not open or holds no LinkKey; a LinkKey that cannot be
  // deleted also shows the key's path (caption "PATH").
  bool DeletePairing(const BD_ADDR& local, std::string_view remote_address_text) const;

 private:
  std::string LocalKeyPath(const BD_ADDR& local) const;

  Registry& registry_;
  UiServices& ui_;
  const std::string security_key_;
};

}  // namespace vornik
