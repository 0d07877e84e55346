/*
 * Reads and edits the driver's per-pair keys below the security key. Each operation opens its own
 * RegKey on HKEY_LOCAL_MACHINE, with a path built by LocalKeyPath plus the remote address text, so
 * no key stays open between calls.
 */
#include "osspecific/pairing_keys.h"

#include "sdp/address.h"

namespace vornik {

PairingKeys::PairingKeys(Registry& registry, UiServices& ui, std::string_view security_key)
    : registry_(registry), ui_(ui), security_key_(security_key) {}

// With security key S and local address text A the result is "S\A"; a pair's key appends "\" and
// the remote text.
std::string PairingKeys::LocalKeyPath(const BD_ADDR& local) const {
  return security_key_ + "\\" + AddressText(local);
}

void PairingKeys::StoreDeviceName(const BD_ADDR& local, const BD_ADDR& remote,
                                  std::string_view name) const {
  if (name.empty()) return;
  RegKey key;
  if (key.Create(registry_, RegRoot::HKEY_LOCAL_MACHINE,
                 LocalKeyPath(local) + "\\" + AddressText(remote)) != kErrorSuccess) {
    return;
  }
  key.WriteString("DeviceName", name);
}

std::vector<Pairing> PairingKeys::ListPairings(const BD_ADDR& local) const {
  std::vector<Pairing> pairings;
  const std::string local_path = LocalKeyPath(local);
  RegKey local_key;
  std::vector<std::string> names;
  if (local_key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, local_path) != kErrorSuccess ||
      local_key.EnumerateSubkeys(&names) != kErrorSuccess) {
    return pairings;
  }
  for (const std::string& name : names) {
    RegKey remote;
    if (remote.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, local_path + "\\" + name) !=
        kErrorSuccess) {
      break;
    }
    // A key that holds only a DeviceName, such as one written by StoreDeviceName, is not listed as
    // a pairing.
    if (!remote.HasValue("LinkKey")) continue;
    std::string device_name;
    // A name that cannot be read gives an empty name rather than dropping the pairing.
    if (remote.ReadString("DeviceName", &device_name) != kErrorSuccess) device_name.clear();
    pairings.push_back({name, device_name});
  }
  return pairings;
}

bool PairingKeys::DeletePairing(const BD_ADDR& local, std::string_view remote_address_text) const {
  // The text comes from the list on the page and becomes part of a key path.
  if (!ParseAddressText(remote_address_text)) return false;
  const std::string path = LocalKeyPath(local) + "\\" + std::string(remote_address_text);
  RegKey key;
  // Full access is needed because the value is deleted through this key. The LinkKey check makes a
  // pair without one give false before any delete is attempted.
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, path, RegAccess::kAllAccess) !=
          kErrorSuccess ||
      !key.HasValue("LinkKey")) {
    return false;
  }
  if (key.DeleteValue("LinkKey") != kErrorSuccess) {
    ui_.MessageBox({path, "PATH", MsgButtons::kOk, MsgIcon::kInformation, 1});
    return false;
  }
  return true;
}

}  // namespace vornik
