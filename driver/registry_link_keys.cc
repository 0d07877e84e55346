/*
 * Keeps pairing link keys in the registry, one subkey per remote device below a per-adapter key
 * that is fixed at construction. LinkKeyPresence, StoreLinkKey and DeleteLinkKey all reach that
 * subkey through KeyPath. Reads open the key through RegKey, while writes and deletes go to
 * Registry::Apply as lists of edits.
 */
#include "driver/registry_link_keys.h"

#include "driver/radio_forms.h"

#include <vector>

namespace vornik::driver {
namespace {

constexpr char kNtSecurityKey[] = "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security";
constexpr char k9xSecurityKey[] = "\\Enum\\BLUETOOTH\\Security";

}  // namespace

// AddressText prints the most significant byte first, the reverse of HCI order: local bytes {56,
// 34, 12, 3A, 0A, 00} give "...\Security\00-0A-3A-12-34-56".
RegistryLinkKeys::RegistryLinkKeys(Registry& registry, bool nt_family, const BD_ADDR& local)
    : registry_(registry),
      local_key_(std::string(nt_family ? kNtSecurityKey : k9xSecurityKey) + "\\" +
                 AddressText(local)) {}

std::string RegistryLinkKeys::KeyPath(const BD_ADDR& remote) const {
  return local_key_ + "\\" + AddressText(remote);
}

KeyPresence RegistryLinkKeys::LinkKeyPresence(const BD_ADDR& remote) {
  RegKey key;
  // A failed open skips the value read and keeps its own error, so a missing device key and a
  // missing LinkKey value both end as kErrorFileNotFound.
  WinError result = key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, KeyPath(remote));
  if (result == kErrorSuccess) {
    RegValue value;
    result = key.ReadValue("LinkKey", &value);
  }
  if (result == kErrorSuccess) return KeyPresence::kPresent;
  return result == kErrorFileNotFound ? KeyPresence::kAbsent : KeyPresence::kUnknown;
}

void RegistryLinkKeys::StoreLinkKey(const BD_ADDR& remote, const LinkKey& key,
                                    std::string_view name) {
  const std::string path = KeyPath(remote);
  // Both values go out in one Apply; an empty name writes no DeviceName, so this call leaves an
  // earlier name as it was.
  std::vector<RegEdit> edits = {{RegEdit::Op::kSetValue, RegRoot::HKEY_LOCAL_MACHINE, path,
                                 "LinkKey", RegValue::Binary(key)}};
  if (!name.empty()) {
    edits.push_back({RegEdit::Op::kSetValue, RegRoot::HKEY_LOCAL_MACHINE, path, "DeviceName",
                     RegValue::Text(name)});
  }
  // A registry that refuses the write leaves the device unpaired: it is asked again next time.
  registry_.Apply(edits);
}

bool RegistryLinkKeys::DeleteLinkKey(const BD_ADDR& remote) {
  // Removes only the LinkKey value; the device key and its DeviceName stay. True only when Apply
  // reports success.
  const RegEdit edit{RegEdit::Op::kDeleteValue, RegRoot::HKEY_LOCAL_MACHINE, KeyPath(remote), "LinkKey", {}};
  return registry_.Apply(std::span(&edit, 1)) == kErrorSuccess;
}

}  // namespace vornik::driver
