/*
 * Keeps the NT port records in the registry, where each port has a key under the COM or LPT list
 * key. Finding a record scans the list's subkeys for the number that matches the port. Listing
 * reads every numbered subkey of both lists except the channel's, stopping at the first record
 * that cannot be read. Creating writes the driver's extra values and the common values as one
 * batch through the base store, and on Windows 2000 then adds enumerator and class entries.
 * Removing deletes the record's tree and the port's two Ports values, but only under the driver's
 * devices key.
 */
#include "osspecific/nt_port_record_store.h"

#include <cstdio>
#include <optional>

#include "osspecific/driver_registry_keys.h"
#include "osspecific/port_record_boxes.h"

namespace vornik {
namespace {

constexpr std::uint32_t kChannelKeyNumber = 98;

// A list subkey's name read as a decimal number; empty for anything else.
std::optional<std::uint32_t> KeyNumber(std::string_view name) {
  // At most nine digits keep `number * 10 + digit` within 32 bits: 999999999 is far below
  // 4294967295. Leading zeros are accepted, so "04" and "4" both read as 4.
  if (name.empty() || name.size() > 9) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return number;
}

// Every kind other than LPT is looked up in the COM list.
std::string_view ListKeyOf(const PortName& port) {
  return port.kind() == PortKind::kLpt ? kNtLptListKey : kNtComListKey;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Folds only ASCII letters; every other byte must match exactly.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(text[i]) != upper(prefix[i])) return false;
  }
  return true;
}

RegEntry Text(std::string_view name, std::string_view text) {
  return {std::string(name), RegValue::Text(text)};
}

RegEntry Dword(std::string_view name, std::uint32_t number) {
  return {std::string(name), RegValue::Dword(number)};
}

constexpr std::uint8_t kCapabilities[] = {0x14, 0x00, 0x00, 0x00};
constexpr std::uint8_t kConfigFlags[] = {0x00, 0x00, 0x00, 0x00};

}  // namespace

NtPortRecordStore::NtPortRecordStore(Registry& registry, UiServices& ui, bool windows2000)
    : PortRecordStore(registry, ui, ServiceNameSource::kFriendlyName), windows2000_(windows2000) {}

PortRecordStore::Search NtPortRecordStore::Find(const PortName& port, std::string* key_path) {
  const std::string_view list_key = ListKeyOf(port);
  RegKey list;
  std::vector<std::string> names;
  if (list.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, list_key) != kErrorSuccess ||
      list.EnumerateSubkeys(&names) != kErrorSuccess) {
    ShowRegistryError(ui_);
    return Search::kFailed;
  }
  // COM5 looks for 4; the first subkey that reads as that number wins, so "004" matches as well as
  // "4".
  const std::uint32_t wanted = port.number() - 1;
  for (const std::string& name : names) {
    if (KeyNumber(name) == wanted) {
      *key_path = std::string(list_key) + name;
      return Search::kFound;
    }
  }
  return Search::kAbsent;
}

bool NtPortRecordStore::ListRecords(std::string_view list_key,
                                    const std::vector<std::string>& names,
                                    std::vector<TvCOMInfo>* records) {
  for (const std::string& name : names) {
    const std::optional<std::uint32_t> number = KeyNumber(name);
    // Names that are not numbers are passed over, and so is key 98, so the channel never appears
    // among the records.
    if (!number || *number == kChannelKeyNumber) continue;
    TvCOMInfo record;
    // Any result other than a read record, a missing one included, ends the listing with a box;
    // records already read stay in the vector.
    if (ReadRecord(std::string(list_key) + name, &record) != ReadResult::kRead) {
      ShowRegistryError(ui_);
      return false;
    }
    records->push_back(std::move(record));
  }
  return true;
}

std::vector<TvCOMInfo> NtPortRecordStore::GetAllInstallInfo() {
  std::vector<TvCOMInfo> records;
  RegKey com_list;
  RegKey lpt_list;
  std::vector<std::string> com_names;
  std::vector<std::string> lpt_names;
  if (com_list.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, kNtComListKey) != kErrorSuccess ||
      com_list.EnumerateSubkeys(&com_names) != kErrorSuccess) {
    ShowRegistryError(ui_);
    // A COM list that cannot be opened or listed gives no records at all, the LPT list included.
    return records;
  }
  // Read-only, so that a user who may only read the machine's keys gets the list; only a missing
  // list is created, and one that this user cannot create simply holds no records.
  const bool lpt_open =
      lpt_list.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, kNtLptListKey) == kErrorSuccess ||
      lpt_list.Create(registry_, RegRoot::HKEY_LOCAL_MACHINE, kNtLptListKey, RegAccess::kRead) ==
          kErrorSuccess;
  // When the LPT list neither opens nor can be created, `lpt_names` stays empty and the COM
  // records are still listed.
  if (lpt_open && lpt_list.EnumerateSubkeys(&lpt_names) != kErrorSuccess) {
    ShowRegistryError(ui_);
    return records;
  }
  // The LPT list is read only when every COM record was read; a failure there keeps the COM
  // records and the LPT records read before it.
  if (ListRecords(kNtComListKey, com_names, &records)) {
    ListRecords(kNtLptListKey, lpt_names, &records);
  }
  return records;
}

bool NtPortRecordStore::Create(const PortName& port, TvCOMInfo& record) {
  // The key name is the decimal number minus one with no padding, e.g. COM5 gives "...4".
  const std::string key_path = std::string(ListKeyOf(port)) + std::to_string(port.number() - 1);
  const std::vector<RegEntry> extras = {
      {"Capabilities", RegValue::Binary(kCapabilities)},
      Text("ClassGUID", kKolvoPortClassGuid),
      {"ConfigFlags", RegValue::Binary(kConfigFlags)},
      Text("PORTNAME", port.Text()),
      {"ClassOfDevice", RegValue::Binary(record.ClassOfDevice)},
      {"UUID", RegValue::Binary(record.UUID)},
  };
  // The driver's own values come first, the values every store writes after them, and Store gets
  // them as one list.
  std::vector<RegEdit> edits = SetValueEdits(key_path, extras);
  const std::vector<RegEdit> common = CommonValueEdits(key_path, port.Text(), record);
  edits.insert(edits.end(), common.begin(), common.end());
  // A failed store shows the registry box and skips the Windows 2000 entries.
  if (!Store(edits, key_path, record)) {
    ShowRegistryError(ui_);
    return false;
  }
  if (windows2000_) AddWindows2000Entries(port);
  return true;
}

void NtPortRecordStore::AddWindows2000Entries(const PortName& port) {
  RegKey enum_key;
  // The FDO enumerator key is tried before the plain one; when neither opens, nothing is written.
  if (enum_key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, kKolvoFdoEnumKey) != kErrorSuccess &&
      enum_key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, kKolvoEnumKey) != kErrorSuccess) {
    return;
  }
  std::uint32_t next_instance = 0;
  // Without a readable NextInstance no entry is written.
  if (enum_key.ReadDword("NextInstance", &next_instance) != kErrorSuccess) return;
  char instance[16];
  // Zero-pads to four digits: 7 gives "0007", 12345 stays "12345"; 16 bytes hold any 32-bit value.
  std::snprintf(instance, sizeof instance, "%04u", next_instance);

  const std::uint32_t index = port.Index();
  const std::string enum_path =
      std::string(kWin2000BluetoothComEnumKey) + "HVRFCOMM" + std::to_string(index);
  const std::vector<RegEntry> enum_values = {
      Dword("Capabilities", 224),
      Text("Class", "kolvoports"),
      Text("ClassGUID", kKolvoPortClassGuid),
      Dword("ConfigFlags", 0),
      Text("DeviceDesc", "Bluetooth " + port.Text()),
      Text("Driver", std::string(kKolvoPortClassGuid) + "\\" + instance),
      Text("HardwareID", "BluetoothRFCOMM"),
      Text("LocationInformation", "Bluetooth PCMCIA Card"),
      Text("Mfg", "(Standard system devices)"),
      Text("PORTNAME", port.Text()),
      Text("Service", "KolvoFDO"),
      Dword("UINumber", index + 1),
  };
  // The class entries are written only when the enumerator entries were.
  if (registry_.Apply(SetValueEdits(enum_path, enum_values)) != kErrorSuccess) return;

  const std::vector<RegEntry> class_values = {
      Text("DriverDesc", "Bluetooth-RFCOMM"),  Text("DriverVersion", "1.16.13"),
      Text("InfPath", "kolvorfc.inf"),         Text("InfSection", "vCOMM"),
      Text("MatchingDeviceId", "bluetoothrfcomm"), Text("ProviderName", "BLUETOOTHHV"),
  };
  // Its result is not checked, in keeping with the best-effort rule.
  registry_.Apply(SetValueEdits(std::string(kWin2000PortClassKey) + instance, class_values));
}

void NtPortRecordStore::DeInstallService(std::string_view port_name) {
  // A name that gives no usable port, or a port with no record, removes nothing.
  const std::optional<PortName> port = UsablePort(port_name);
  if (!port) return;
  std::string key_path;
  if (Find(*port, &key_path) != Search::kFound) return;
  // The record's path is built from a checked name; the check keeps a delete of a tree from
  // ever reaching outside the driver's own keys.
  if (!StartsWithIgnoringCase(key_path, std::string(kKolvoDevicesKey) + "\\")) return;
  const std::string name = port->Text();
  const std::vector<RegEdit> edits = {
      {RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE, key_path, "", {}},
      {RegEdit::Op::kDeleteValue, RegRoot::HKEY_LOCAL_MACHINE, std::string(kNtPortsKey), name, {}},
      {RegEdit::Op::kDeleteValue, RegRoot::HKEY_LOCAL_MACHINE, std::string(kNtPortsKey),
       name + ":", {}},
  };
  registry_.Apply(edits);
}

}  // namespace vornik
