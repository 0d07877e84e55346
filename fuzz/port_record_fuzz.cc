// Port records as the registry hands them over: values of any name (the record's own in any case,
// or other bytes), any kind number and any length are read as a record on either Windows family.
// The port name of a complete record then goes through the check that decides whether it names a
// port, which accepts only a name that it writes back the same.
//
// Input: the first byte chooses the family; then each value is a name byte, a kind byte, a length
// byte and that many data bytes. A name byte whose low seven bits index the known names stands for
// that name (in lower case when its top bit is set); any other takes the name from the next
// (name byte % 16) bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "osspecific/port_record_values.h"
#include "portrecord/port_name.h"

namespace vornik {
namespace {

constexpr std::array<std::string_view, 25> kNames = {
    "BD_ADDR",      "PSM",          "PSM_Data",        "PSM_Control",           "PSM_Notification",
    "SCN",          "PSRMode",      "PSPMode",         "PSMode",                "PType",
    "UUID",         "Security",     "DontSendRPN",     "MinConnectionDuration", "AllowRoleSwitch",
    "FRIENDLYNAME", "DeviceDesc",   "ServiceName",     "ServiceDescription",    "ProviderName",
    "TimeStamp",    "LocalService", "ID_PSM",          "PORTNAME",              "ClassOfDevice",
};

// Takes `count` bytes off the front of `input`, or what is left.
std::span<const std::uint8_t> Take(std::span<const std::uint8_t>& input, std::size_t count) {
  const std::span<const std::uint8_t> taken = input.first(std::min(count, input.size()));
  input = input.subspan(taken.size());
  return taken;
}

std::string NameFrom(std::span<const std::uint8_t>& input, std::uint8_t choice) {
  if ((choice & 0x7F) < kNames.size()) {
    std::string name(kNames[choice & 0x7F]);
    if (choice & 0x80) {
      for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
  }
  const std::span<const std::uint8_t> bytes = Take(input, choice % 16);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<RegEntry> ValuesFrom(std::span<const std::uint8_t> input) {
  std::vector<RegEntry> values;
  while (input.size() >= 3) {
    const std::uint8_t choice = Take(input, 1)[0];
    RegEntry entry;
    entry.name = NameFrom(input, choice);
    const std::span<const std::uint8_t> header = Take(input, 2);
    if (header.size() < 2) break;
    entry.value.kind = static_cast<RegKind>(header[0]);
    const std::span<const std::uint8_t> data = Take(input, header[1]);
    entry.value.data.assign(data.begin(), data.end());
    values.push_back(std::move(entry));
  }
  return values;
}

}  // namespace
}  // namespace vornik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik;
  if (size == 0) return 0;
  const ServiceNameSource source = (data[0] & 1) ? ServiceNameSource::kServiceNameThenFriendlyName
                                                 : ServiceNameSource::kFriendlyName;
  const std::vector<RegEntry> values = ValuesFrom(std::span(data + 1, size - 1));
  TvCOMInfo record;
  record.Reset();
  if (ParseRecordValues(values, source, &record) == RecordRead::kComplete) {
    if (const std::optional<PortName> port = ParsePortName(record.PORTNAME)) {
      if (port->Text() != record.PORTNAME) __builtin_trap();  // only the exact form is a name
    }
  }
  return 0;
}
