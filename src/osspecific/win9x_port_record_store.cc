/*
 * Keeps the Windows 9x port records in the registry. Each record is a numbered subkey of the COM
 * list with a numbered class key that its Driver value names. Lookups list the subkeys and compare
 * PORTNAME. Creation takes the first free number in each list and builds one batch of edits for
 * Store. Overwrite and deinstall reach the class key only through a checked Driver value. A failed
 * registry read shows the registry box and stops the operation.
 */
#include "osspecific/win9x_port_record_store.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "osspecific/driver_registry_keys.h"
#include "osspecific/port_record_boxes.h"

namespace vornik {
namespace {

// Subkeys whose full path would be this long or longer are no records.
constexpr std::size_t kMaxRecordPathLength = 63;
// A Driver value must name a class key of the driver's own class.
constexpr std::string_view kDriverPrefix = "BLUETOOTHHV\\";
// The record path's check before a delete; compared with regard to case.
constexpr std::string_view kRecordPathPrefix = "\\Enum\\BLUETOOTH\\CO";

// Fixed four-byte values written into every new record.
constexpr std::uint8_t kCapabilities[] = {0x14, 0x00, 0x00, 0x00};
constexpr std::uint8_t kConfigFlags[] = {0x00, 0x00, 0x00, 0x00};
// The port's line settings: structure length 28, 115200 baud, binary mode, CTS output flow
// control, DTR enabled, RTS handshake, Xon/Xoff limits 10, 8 data bits, no parity, 1 stop bit,
// Xon 0x11, Xoff 0x13.
constexpr std::uint8_t kDcb[] = {0x1C, 0x00, 0x00, 0x00, 0x00, 0xC2, 0x01, 0x00, 0x15,
                                 0x20, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00,
                                 0x08, 0x00, 0x00, 0x11, 0x13, 0x00, 0x00, 0x00};

// Paths are relative to HKEY_LOCAL_MACHINE: the name "0003" gives the list key, a backslash, then
// "0003".
std::string RecordPath(std::string_view name) {
  return std::string(kWin9xComListKey) + "\\" + std::string(name);
}

RegEntry Text(std::string_view name, std::string_view text) {
  return {std::string(name), RegValue::Text(text)};
}

// Pads with zeros to four digits: 7 gives "0007" and 42 gives "0042". The buffer has room for the
// numbers up to 9999 used here.
std::string FourDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

// Exactly four ASCII digits: "0012" passes, while "12" and "001a" fail.
bool IsFourDigits(std::string_view text) {
  return text.size() == 4 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first four-digit name that no subkey of `key_path` has; empty when the key cannot be read
// or all are taken.
std::optional<std::string> FirstFreeNumber(Registry& registry, std::string_view key_path) {
  RegKey key;
  std::vector<std::string> names;
  // A list key that does not exist yet has no subkeys, so "0000" is free.
  const WinError opened = key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, key_path);
  if (opened == kErrorFileNotFound) return FourDigits(0);
  if (opened != kErrorSuccess || key.EnumerateSubkeys(&names) != kErrorSuccess) return std::nullopt;
  // Trying numbers in order takes the lowest gap: with 0000, 0001 and 0003 taken, 0002 is chosen.
  for (int number = 0; number <= 9999; ++number) {
    const std::string candidate = FourDigits(number);
    if (std::find(names.begin(), names.end(), candidate) == names.end()) return candidate;
  }
  return std::nullopt;
}

std::vector<RegEdit> ClassKeyEdits(const std::string& class_path, const PortName& port,
                                   const TvCOMInfo& record) {
  // PortSubClass is one byte: 1 for a COM-kind port, 0 for any other kind.
  const std::uint8_t sub_class = port.kind() == PortKind::kCom ? 1 : 0;
  const std::vector<RegEntry> values = {
      {"PortSubClass", RegValue::Binary(std::span(&sub_class, 1))},
      Text("DevLoader", "*vcomm"),
      Text("PortDriver", "kolvo.vxd"),
      Text("EnumPropPages", "serialui.dll,EnumPropPages"),
      {"DCB", RegValue::Binary(kDcb)},
      Text("ProviderName", "Teglar"),
      Text("DriverDate", " 9-25-2000"),
      Text("DriverDesc", record.DeviceDesc),
      Text("MatchingDeviceId", "BLUETOOTH\\COM"),
  };
  // OverwriteEdits puts a tree delete of the class key before these edits.
  return SetValueEdits(class_path, values);
}

void Append(std::vector<RegEdit>& edits, const std::vector<RegEdit>& more) {
  edits.insert(edits.end(), more.begin(), more.end());
}

}  // namespace

Win9xPortRecordStore::Win9xPortRecordStore(Registry& registry, UiServices& ui)
    : PortRecordStore(registry, ui, ServiceNameSource::kServiceNameThenFriendlyName) {}

std::optional<std::vector<std::string>> Win9xPortRecordStore::ListNames() {
  RegKey list;
  std::vector<std::string> names;
  // A failure to open the list or to enumerate it shows the registry box once and yields no list.
  if (list.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, kWin9xComListKey) != kErrorSuccess ||
      list.EnumerateSubkeys(&names) != kErrorSuccess) {
    ShowRegistryError(ui_);
    return std::nullopt;
  }
  // Drops names whose full record path would reach 63 characters, so no later open uses such a
  // path.
  std::erase_if(names, [](const std::string& name) {
    return RecordPath(name).size() >= kMaxRecordPathLength;
  });
  return names;
}

PortRecordStore::Search Win9xPortRecordStore::Find(const PortName& port, std::string* key_path) {
  const std::optional<std::vector<std::string>> names = ListNames();
  if (!names) return Search::kFailed;
  const std::string wanted = port.Text();
  for (const std::string& name : *names) {
    RegKey record;
    // One record that cannot be opened fails the whole search, even if a later record would match.
    if (record.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, RecordPath(name)) != kErrorSuccess) {
      ShowRegistryError(ui_);
      return Search::kFailed;
    }
    std::string port_name;
    // A record without a readable PORTNAME is skipped. The match is exact and case-sensitive.
    if (record.ReadString("PORTNAME", &port_name) == kErrorSuccess && port_name == wanted) {
      *key_path = RecordPath(name);
      return Search::kFound;
    }
  }
  return Search::kAbsent;
}

std::vector<TvCOMInfo> Win9xPortRecordStore::GetAllInstallInfo() {
  std::vector<TvCOMInfo> records;
  const std::optional<std::vector<std::string>> names = ListNames();
  if (!names) return records;
  for (const std::string& name : *names) {
    TvCOMInfo record;
    // The first unreadable record shows the box and ends the listing; the records read before it
    // are still returned.
    if (ReadRecord(RecordPath(name), &record) != ReadResult::kRead) {
      ShowRegistryError(ui_);
      break;
    }
    // The record of kChannelPortName is read but left out of the result.
    if (record.PORTNAME != kChannelPortName) records.push_back(std::move(record));
  }
  return records;
}

std::optional<std::string> Win9xPortRecordStore::ClassKeyOf(const std::string& key_path) const {
  RegKey record;
  std::string driver;
  if (record.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path) != kErrorSuccess ||
      record.ReadString("Driver", &driver) != kErrorSuccess) {
    return std::nullopt;
  }
  // The value comes from the registry and becomes the path of a tree to delete: only the class
  // keys this program makes are taken.
  if (!driver.starts_with(kDriverPrefix) || !IsFourDigits(driver.substr(kDriverPrefix.size()))) {
    return std::nullopt;
  }
  // The services class key path is joined directly to the Driver value, which begins with the
  // BLUETOOTHHV prefix.
  return std::string(kServicesClassKey) + driver;
}

bool Win9xPortRecordStore::Create(const PortName& port, TvCOMInfo& record) {
  // The two numbers are chosen independently, so a record and its class key need not share a
  // number.
  const std::optional<std::string> instance = FirstFreeNumber(registry_, kWin9xComListKey);
  const std::optional<std::string> class_number = FirstFreeNumber(registry_, kBluetoothClassKey);
  // Nothing is written when either list cannot be read or has all 10000 numbers taken.
  if (!instance || !class_number) return false;
  const std::string key_path = RecordPath(*instance);
  // The class key edits come first, then the record's fixed values, then the common values. Store
  // receives all of them as one list.
  std::vector<RegEdit> edits =
      ClassKeyEdits(std::string(kBluetoothClassKey) + *class_number, port, record);
  const std::vector<RegEntry> extras = {
      {"Capabilities", RegValue::Binary(kCapabilities)},
      Text("Class", "Ports"),
      Text("Mfg", "Halvec"),
      Text("ClassGUID", "{4d36e978-e325-11ce-bfc1-08002be10318}"),
      {"ConfigFlags", RegValue::Binary(kConfigFlags)},
      Text("Driver", std::string(kDriverPrefix) + *class_number),
      {"ClassOfDevice", RegValue::Binary(record.ClassOfDevice)},
      Text("PORTNAME", port.Text()),
  };
  Append(edits, SetValueEdits(key_path, extras));
  Append(edits, CommonValueEdits(key_path, port.Text(), record));
  return Store(edits, key_path, record);
}

std::vector<RegEdit> Win9xPortRecordStore::OverwriteEdits(const std::string& key_path,
                                                          const PortName& port,
                                                          const TvCOMInfo& record) {
  const std::optional<std::string> class_path = ClassKeyOf(key_path);
  // The list is empty when the Driver value is missing or refused.
  if (!class_path) return {};
  std::vector<RegEdit> edits = CommonValueEdits(key_path, port.Text(), record);
  // The old class key is deleted after the common values are set and before it is rebuilt, so its
  // earlier values do not remain beside the new ones.
  edits.push_back({RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE, *class_path, "", {}});
  Append(edits, ClassKeyEdits(*class_path, port, record));
  return edits;
}

void Win9xPortRecordStore::DeInstallService(std::string_view port_name) {
  const std::optional<PortName> port = UsablePort(port_name);
  if (!port) return;
  std::string key_path;
  // A search failure, an absent record or a path outside the Bluetooth COM enumeration key ends
  // the call without a change.
  if (Find(*port, &key_path) != Search::kFound || !key_path.starts_with(kRecordPathPrefix)) return;
  const std::optional<std::string> class_path = ClassKeyOf(key_path);
  if (!class_path) return;
  // The class key goes first and the record second, in one batch.
  const std::vector<RegEdit> edits = {
      {RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE, *class_path, "", {}},
      {RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE, key_path, "", {}},
  };
  registry_.Apply(edits);
}

}  // namespace vornik
