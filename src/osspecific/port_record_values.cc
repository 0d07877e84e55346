/*
 * Translates between a TvCOMInfo and the values of its registry key. For writing, CommonValues
 * turns each field into a named value: numbers become little-endian binary, the address is
 * byte-reversed and texts become strings. The edit builders then wrap these values as set or
 * delete edits on one key. For reading, ParseRecordValues looks up each value by case-insensitive
 * name through ValueReader and decides from each Outcome whether to go on. A bad value outside a
 * group aborts the read, while a bad value inside a group stops only that group.
 */
#include "osspecific/port_record_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "osspecific/friendly_name.h"

namespace vornik {
namespace {

// Byte i holds bits 8i to 8i+7, so a uint16_t 0x1234 becomes {0x34, 0x12}.
template <typename T>
std::array<std::uint8_t, sizeof(T)> LittleEndian(T number) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(number) >> (8 * i));
  }
  return bytes;
}

template <typename T>
T FromLittleEndian(const std::array<std::uint8_t, sizeof(T)>& bytes) {
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) number |= std::uint64_t{bytes[i]} << (8 * i);
  return static_cast<T>(number);
}

template <typename T>
RegEntry NumberValue(std::string_view name, T number) {
  return {std::string(name), RegValue::Binary(LittleEndian(number))};
}

RegEntry Bytes(std::string_view name, std::span<const std::uint8_t> bytes) {
  return {std::string(name), RegValue::Binary(bytes)};
}

RegEntry Text(std::string_view name, std::string_view text) {
  return {std::string(name), RegValue::Text(text)};
}

// The stored address is the byte-reverse of BD_ADDR. Writing and reading both pass through here,
// and reversing twice restores the original.
BD_ADDR Reversed(const BD_ADDR& address) {
  BD_ADDR reversed;
  std::reverse_copy(address.begin(), address.end(), reversed.begin());
  return reversed;
}

// Only ASCII letters are compared without regard to case; all other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

enum class Outcome { kRead, kMissing, kBad };

// Reads the values of one key by name.
class ValueReader {
 public:
  explicit ValueReader(const std::vector<RegEntry>& values) : values_(values) {}

  // A binary value shorter than the field fills only the field's start and leaves the rest as it
  // was. A longer value, or a value of another kind, is bad.
  Outcome Bytes(std::string_view name, std::span<std::uint8_t> field) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Outcome::kMissing;
    if (value->kind != RegKind::kBinary || value->data.size() > field.size()) return Outcome::kBad;
    std::copy(value->data.begin(), value->data.end(), field.begin());
    return Outcome::kRead;
  }

  template <typename T>
  Outcome Number(std::string_view name, T* number) const {
    // The buffer starts as the current value's bytes, so a shorter stored value replaces only the
    // low-order bytes. For example, a stored {0x05} read into a uint16_t 0x1234 gives 0x1205.
    std::array<std::uint8_t, sizeof(T)> bytes = LittleEndian(*number);
    const Outcome outcome = Bytes(name, bytes);
    if (outcome == Outcome::kRead) *number = FromLittleEndian<T>(bytes);
    return outcome;
  }

  Outcome Address(std::string_view name, BD_ADDR* address) const {
    // Follows the same partial-overwrite rule as Number, but on the reversed address, so a short
    // stored value replaces the address's last bytes.
    BD_ADDR stored = Reversed(*address);
    const Outcome outcome = Bytes(name, stored);
    if (outcome == Outcome::kRead) *address = Reversed(stored);
    return outcome;
  }

  Outcome Text(std::string_view name, std::string* text) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Outcome::kMissing;
    if (value->kind != RegKind::kSz) return Outcome::kBad;
    *text = value->AsText();
    return Outcome::kRead;
  }

  Outcome Dword(std::string_view name, std::uint32_t* number) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Outcome::kMissing;
    if (value->kind != RegKind::kDword || value->data.size() != 4) return Outcome::kBad;
    *number = value->AsDword();
    return Outcome::kRead;
  }

 private:
  // When several names differ only in case, the first match in the list wins.
  const RegValue* Find(std::string_view name) const {
    const auto it = std::find_if(values_.begin(), values_.end(),
                                 [&](const RegEntry& entry) { return SameName(entry.name, name); });
    return it == values_.end() ? nullptr : &it->value;
  }

  const std::vector<RegEntry>& values_;
};

// Runs the reads of one group until one finds a bad value (or, with `missing_is_bad`, none).
template <typename... Reads>
void ReadGroup(bool missing_is_bad, Reads&&... reads) {
  // Goes on after a read, and after a missing value unless missing_is_bad is set. The && fold
  // stops at the first false, so later reads in the group are skipped and their fields keep their
  // values.
  auto go_on = [&](auto& read) {
    const Outcome outcome = read();
    return outcome == Outcome::kRead || (outcome == Outcome::kMissing && !missing_is_bad);
  };
  static_cast<void>((go_on(reads) && ...));
}

}  // namespace

std::vector<RegEntry> CommonValues(std::string_view port_name, const TvCOMInfo& record) {
  // FRIENDLYNAME is built from ServiceName, DeviceDesc and the port name. PORTNAME and
  // ClassOfDevice are not written here.
  std::vector<RegEntry> values = {
      Bytes("BD_ADDR", Reversed(record.BD_ADDR)),
      NumberValue("PSM", record.PSM),
      NumberValue("PSM_Data", record.PSM_Data),
      NumberValue("PSM_Control", record.PSM_Control),
      NumberValue("PSM_Notification", record.PSM_Notification),
      NumberValue("SCN", record.SCN),
      NumberValue("PSRMode", record.PSRMode),
      NumberValue("PSPMode", record.PSPMode),
      NumberValue("PSMode", record.PSMode),
      NumberValue("PType", record.PType),
      Bytes("UUID", record.UUID),
      NumberValue("Security", record.Security),
      NumberValue("DontSendRPN", record.DontSendRPN),
      NumberValue("MinConnectionDuration", record.MinConnectionDuration),
      NumberValue("AllowRoleSwitch", record.AllowRoleSwitch),
      Text("FRIENDLYNAME", BuildFriendlyName(record.ServiceName, record.DeviceDesc, port_name)),
      Text("DeviceDesc", record.DeviceDesc),
      Text("ServiceName", record.ServiceName),
      Text("ServiceDescription", record.ServiceDescription),
      Text("ProviderName", record.ProviderName),
      Text("TimeStamp", record.TimeStamp),
      {"LocalService", RegValue::Dword(record.LocalService ? 1 : 0)},
  };
  // ID_PSM is stored only when non-zero; CommonValueEdits deletes it otherwise.
  if (record.ID_PSM != 0) values.push_back(NumberValue("ID_PSM", record.ID_PSM));
  return values;
}

std::vector<RegEdit> SetValueEdits(std::string_view key_path, const std::vector<RegEntry>& values) {
  std::vector<RegEdit> edits;
  edits.reserve(values.size());
  for (const RegEntry& entry : values) {
    edits.push_back({RegEdit::Op::kSetValue, RegRoot::HKEY_LOCAL_MACHINE, std::string(key_path),
                     entry.name, entry.value});
  }
  return edits;
}

std::vector<RegEdit> CommonValueEdits(std::string_view key_path, std::string_view port_name,
                                      const TvCOMInfo& record) {
  std::vector<RegEdit> edits = SetValueEdits(key_path, CommonValues(port_name, record));
  // The delete keeps a record rewritten with ID_PSM 0 from keeping an older non-zero value, which
  // ParseRecordValues would read back.
  if (record.ID_PSM == 0) {
    edits.push_back({RegEdit::Op::kDeleteValue, RegRoot::HKEY_LOCAL_MACHINE, std::string(key_path),
                     "ID_PSM", {}});
  }
  return edits;
}

RecordRead ParseRecordValues(const std::vector<RegEntry>& values, ServiceNameSource source,
                             TvCOMInfo* record) {
  const ValueReader read(values);
  // Values outside the groups: a bad one ends the reading.
  auto ok = [](Outcome outcome) { return outcome != Outcome::kBad; };

  // Reset first because the steps below only ever set it to true, from an all-0xFF address or a
  // non-zero LocalService value.
  record->LocalService = false;
  const Outcome address = read.Address("BD_ADDR", &record->BD_ADDR);
  if (!ok(address)) return RecordRead::kAborted;
  if (address == Outcome::kRead &&
      std::all_of(record->BD_ADDR.begin(), record->BD_ADDR.end(),
                  [](std::uint8_t b) { return b == 0xFF; })) {
    record->LocalService = true;
  }
  if (!ok(read.Number("PSM", &record->PSM))) return RecordRead::kAborted;
  // These values are optional. A bad one stops the group and leaves that group's later fields
  // untouched, but reading goes on.
  ReadGroup(false, [&] { return read.Number("PSM_Data", &record->PSM_Data); },
            [&] { return read.Number("PSM_Control", &record->PSM_Control); },
            [&] { return read.Number("PSM_Notification", &record->PSM_Notification); },
            [&] { return read.Number("ID_PSM", &record->ID_PSM); });
  if (!ok(read.Number("SCN", &record->SCN)) || !ok(read.Number("PSRMode", &record->PSRMode)) ||
      !ok(read.Number("PSPMode", &record->PSPMode)) || !ok(read.Number("PSMode", &record->PSMode)) ||
      !ok(read.Number("PType", &record->PType)) || !ok(read.Bytes("UUID", record->UUID)) ||
      !ok(read.Number("Security", &record->Security))) {
    return RecordRead::kAborted;
  }
  ReadGroup(false, [&] { return read.Number("DontSendRPN", &record->DontSendRPN); },
            [&] { return read.Number("MinConnectionDuration", &record->MinConnectionDuration); },
            [&] { return read.Number("AllowRoleSwitch", &record->AllowRoleSwitch); });

  std::optional<std::string> friendly_name;
  std::string text;
  const Outcome friendly = read.Text("FRIENDLYNAME", &text);
  if (!ok(friendly)) return RecordRead::kAborted;
  // The name derived from FRIENDLYNAME is held back until it is known whether ServiceName is read.
  if (friendly == Outcome::kRead) friendly_name = ServiceNameFromFriendlyName(text);
  // With kServiceNameThenFriendlyName, the stored ServiceName is read and the friendly name fills
  // it only when it is empty. With kFriendlyName, a present friendly name replaces it.
  if (source == ServiceNameSource::kServiceNameThenFriendlyName &&
      !ok(read.Text("ServiceName", &record->ServiceName))) {
    return RecordRead::kAborted;
  }
  if (friendly_name &&
      (source == ServiceNameSource::kFriendlyName || record->ServiceName.empty())) {
    record->ServiceName = *friendly_name;
  }
  if (!ok(read.Text("DeviceDesc", &record->DeviceDesc)) ||
      !ok(read.Text("ServiceDescription", &record->ServiceDescription)) ||
      !ok(read.Text("ProviderName", &record->ProviderName)) ||
      !ok(read.Text("TimeStamp", &record->TimeStamp))) {
    return RecordRead::kAborted;
  }
  std::uint32_t local_service = 0;
  // The group's result is discarded, so a missing or bad LocalService simply leaves local_service
  // at 0.
  ReadGroup(true, [&] { return read.Dword("LocalService", &local_service); });
  if (local_service != 0) record->LocalService = true;
  // PORTNAME and ClassOfDevice come last; the record counts as complete only when neither of them
  // is bad.
  if (!ok(read.Text("PORTNAME", &record->PORTNAME)) ||
      !ok(read.Bytes("ClassOfDevice", record->ClassOfDevice))) {
    return RecordRead::kAborted;
  }
  return RecordRead::kComplete;
}

}  // namespace vornik
