/*
 * Turns the values of one registry key into a PortRecordValues. A small reader looks values up by
 * case-insensitive name and converts each by its registry kind, reporting it missing, taken or
 * bad. ReadPortRecordValues then decides for each value whether bad rejects the whole record or
 * only ends a group.
 */
#include "driver/port_record_reader.h"

#include <algorithm>
#include <array>
#include <utility>
#include <string_view>

namespace vornik::driver {
namespace {

// Only ASCII letters are folded, so all other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

enum class Read { kMissing, kTaken, kBad };

class Values {
 public:
  explicit Values(std::span<const RegEntry> values) : values_(values) {}

  const RegValue* Find(std::string_view name) const {
    const auto it = std::find_if(values_.begin(), values_.end(),
                                 [&](const RegEntry& entry) { return SameName(entry.name, name); });
    return it == values_.end() ? nullptr : &it->value;
  }

  // Little-endian bytes into a number of at most its width.
  template <typename T>
  Read Bytes(std::string_view name, T* out) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Read::kMissing;
    if (value->kind != RegKind::kBinary || value->data.size() > sizeof(T)) {
      return Read::kBad;
    }
    T number = 0;
    // Data shorter than T fills the low bytes: PSM data 01 10 gives 0x1001, and no data at all
    // gives 0.
    for (std::size_t i = 0; i < value->data.size(); ++i) {
      number = static_cast<T>(number | (static_cast<T>(value->data[i]) << (8 * i)));
    }
    *out = number;
    return Read::kTaken;
  }

  template <std::size_t N>
  Read Array(std::string_view name, std::array<std::uint8_t, N>* out) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Read::kMissing;
    if (value->kind != RegKind::kBinary || value->data.size() > N) return Read::kBad;
    // Only the given bytes are copied; the rest of `out` keeps what it held.
    std::copy(value->data.begin(), value->data.end(), out->begin());
    return Read::kTaken;
  }

  Read Text(std::string_view name, std::string* out) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Read::kMissing;
    if (value->kind != RegKind::kSz) return Read::kBad;
    *out = value->AsText();
    return Read::kTaken;
  }

  Read Number(std::string_view name, std::uint32_t* out) const {
    const RegValue* value = Find(name);
    if (value == nullptr) return Read::kMissing;
    // A DWORD of any other length counts as bad.
    if (value->kind != RegKind::kDword || value->data.size() != 4) return Read::kBad;
    *out = value->AsDword();
    return Read::kTaken;
  }

 private:
  std::span<const RegEntry> values_;
};

// "Dienst auf Gerät an COM5" → "Dienst"; a text without that ending stays whole.
std::string NameFromFriendlyName(const std::string& friendly) {
  const std::size_t auf = friendly.rfind(" auf ");
  // A text that starts with " auf " has no name before it and stays whole.
  if (auf == std::string::npos || auf == 0) return friendly;
  if (friendly.find(" an ", auf) == std::string::npos) return friendly;
  return friendly.substr(0, auf);
}

}  // namespace

std::optional<PortRecordValues> ReadPortRecordValues(std::span<const RegEntry> entries,
                                                     NameSource names) {
  const Values values(entries);
  PortRecordValues record;
  BD_ADDR stored{};  // most significant byte first
  std::uint8_t scn = 0;
  std::uint16_t psm = 0;
  std::uint32_t security = 0;
  std::string friendly;
  // Every value is read before any is checked, and one bad value makes the whole record
  // unreadable.
  for (Read read : {values.Array("BD_ADDR", &stored), values.Bytes("PSM", &psm),
                    values.Bytes("SCN", &scn), values.Array("UUID", &record.UUID),
                    values.Bytes("Security", &security), values.Text("FRIENDLYNAME", &friendly),
                    values.Text("ServiceName", &record.ServiceName),
                    values.Text("DeviceDesc", &record.DeviceDesc),
                    values.Text("PORTNAME", &record.PORTNAME)}) {
    if (read == Read::kBad) return std::nullopt;
  }
  // The group is read in order and ends at its first bad value; ID_PSM itself means nothing to
  // the driver.
  std::uint16_t id_psm = 0;
  const std::array<std::pair<std::string_view, std::uint16_t*>, 4> group = {{
      {"PSM_Data", &record.PSM_Data},
      {"PSM_Control", &record.PSM_Control},
      {"PSM_Notification", &record.PSM_Notification},
      {"ID_PSM", &id_psm},
  }};
  for (const auto& [name, field] : group) {
    // Values before the bad one are kept, while it and those after keep their defaults; a missing
    // value does not end the group.
    if (values.Bytes(name, field) == Read::kBad) break;
  }
  // Turns the stored most-significant-first address into HCI order.
  std::reverse_copy(stored.begin(), stored.end(), record.BD_ADDR.begin());
  record.PSM = psm;
  record.SCN = scn;
  record.Security = security;
  std::uint32_t local = 0;
  // A LocalService of the wrong kind is simply ignored, unlike the values checked above.
  const bool local_value = values.Number("LocalService", &local) == Read::kTaken && local != 0;
  // A missing BD_ADDR stays all zero and so does not mark an own service.
  record.LocalService = local_value || std::all_of(stored.begin(), stored.end(),
                                                   [](std::uint8_t b) { return b == 0xFF; });
  // With FRIENDLYNAME missing, the name becomes empty.
  if (names == NameSource::kFriendlyName || record.ServiceName.empty()) {
    record.ServiceName = NameFromFriendlyName(friendly);
  }
  return record;
}

}  // namespace vornik::driver
