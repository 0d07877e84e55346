/*
 * Turns the JSON text of a scenario into a Scenario: the adapter, the simulated devices with their
 * services, range windows, pairing and link data, and a timeline of ctl commands. ParseScenario
 * first parses with a callback that catches a key repeated inside one object. It then fills a
 * Scenario that starts from DefaultAdapter and walks the tree through Object wrappers, one per
 * JSON object, each with a dotted path such as devices[1].sdp. All wrappers share one Problems,
 * which keeps only the first error; once it holds one, every Find returns null, so the remaining
 * reads do nothing and the caller gets that single message. Each wrapper records the keys it was
 * asked for, and its Finish, called after all reads, reports any other key as an unknown field.
 */
#include "sim/scenario_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "driver/hex_text.h"
#include "driver/port_name.h"
#include "driver/radio_forms.h"

namespace vornik::sim {

using driver::BD_ADDR;
using driver::HexDigit;
using driver::IsUnspecifiedAddress;
using driver::ParseAddressText;
using driver::ParseHexNumber;
using driver::ParsePortName;
using driver::Uuid;
using driver::kBluetoothBaseUuid;
using driver::kServiceTypeHcrp;
using driver::kServiceTypeObexPush;
using driver::kServiceTypeRfcomm;
using driver::kServiceTypeScn;
namespace {

using Json = nlohmann::json;

// Keeps the first problem found; every later read is skipped once there is one.
class Problems {
 public:
  // An empty text means no problem so far; Fail never stores an empty message, since it always
  // adds ": " and the problem.
  bool ok() const { return error_.empty(); }
  void Fail(const std::string& path, const std::string& problem) {
    // Only the first call takes effect; an empty path marks the root object, which is reported as
    // "top level".
    if (ok()) error_ = (path.empty() ? std::string("top level") : path) + ": " + problem;
  }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

// Hex digits in pairs, blanks allowed between pairs: "FF FF 8F 78" or "FFFF8F78".
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    // Blanks are skipped one at a time wherever a pair may start, so any number of them may stand
    // between pairs or at either end.
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A lone digit left at the end, as in "FFF", makes the whole text invalid.
    if (i + 1 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of a pair is the high half: "8F" gives 8 * 16 + 15 = 143.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  // An empty or all-blank text gives an empty vector, not nullopt, so callers check the byte count
  // themselves.
  return bytes;
}

// "0x1101", "0x00001101" (aliases on the base UUID) or the full form
// "00001101-0000-1000-8000-00805F9B34FB".
std::optional<Uuid> ParseUuid(std::string_view text) {
  // A text that ParseHexNumber accepts is taken as an alias and written into the first four bytes
  // of the base UUID, most significant byte first; the remaining bytes stay those of
  // kBluetoothBaseUuid.
  if (const std::optional<std::uint64_t> alias = ParseHexNumber(text)) {
    Uuid uuid = kBluetoothBaseUuid;
    // Example: 0x1101 gives the bytes 00 00 11 01 in places 0 to 3.
    for (int i = 0; i < 4; ++i) uuid[i] = static_cast<std::uint8_t>(*alias >> (24 - 8 * i));
    return uuid;
  }
  // The full form is exactly 36 characters: 32 hex digits in groups of 8-4-4-4-12, with dashes at
  // places 8, 13, 18 and 23.
  if (text.size() != 36) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
    // A dash missing from its place or standing anywhere else rejects the text; the digits left
    // are joined for ParseHexBytes.
    if (dash_place != (text[i] == '-')) return std::nullopt;
    if (!dash_place) digits += text[i];
  }
  const std::optional<std::vector<std::uint8_t>> bytes = ParseHexBytes(digits);
  // ParseHexBytes rejects any non-hex character here, and the count check refuses anything but 16
  // bytes.
  if (!bytes || bytes->size() != 16) return std::nullopt;
  Uuid uuid{};
  std::copy(bytes->begin(), bytes->end(), uuid.begin());
  return uuid;
}

// One JSON object of the file. Every field read is remembered, so that Finish can refuse the
// fields nobody asked for.
class Object {
 public:
  // Both references are kept, so problems and json must outlive the Object. A value that is not an
  // object is reported at once, and then Find and Finish do nothing.
  Object(Problems& problems, const Json& json, std::string path)
      : problems_(problems), json_(json), path_(std::move(path)) {
    if (!json_.is_object()) problems_.Fail(path_, "must be an object");
  }

  const std::string& path() const { return path_; }
  // Builds child paths: on the root, "adapter" gives "adapter"; on "devices[0]", "sdp" gives
  // "devices[0].sdp".
  std::string PathOf(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }

  // The field's value, or null when it is absent (then a required field is reported).
  const Json* Find(std::string_view key, bool required = false) {
    // Once any problem is recorded, lookups stop here, before the key is marked as known; Finish
    // then returns early too, so those unmarked keys are never reported.
    if (!problems_.ok() || !json_.is_object()) return nullptr;
    // The key is marked as read even when it is absent, so Finish accepts every key some reader
    // asked for.
    known_.insert(std::string(key));
    const auto it = json_.find(key);
    if (it == json_.end()) {
      if (required) problems_.Fail(PathOf(key), "is missing");
      return nullptr;
    }
    return &*it;
  }

  // A whole number from `min` to `max`, written as a JSON number or as a text "0x…".
  template <typename T>
  void Number(std::string_view key, T* out, std::uint64_t min, std::uint64_t max,
              bool required = false) {
    // out is written only on success, so a default placed in *out beforehand survives an absent or
    // rejected field; max must fit in T, since the final cast does not check.
    const Json* value = Find(key, required);
    if (value == nullptr) return;
    // Only unsigned JSON integers and hex texts count; a negative number, a fraction or true
    // leaves number empty and is reported with the range.
    std::optional<std::uint64_t> number;
    if (value->is_number_unsigned()) {
      number = value->get<std::uint64_t>();
    } else if (value->is_string()) {
      number = ParseHexNumber(value->get_ref<const std::string&>());
    }
    // The message gives the bounds in decimal even for fields usually written in hex: a max of
    // 0xFFFF reads "from 0 to 65535".
    if (!number || *number < min || *number > max) {
      char range[64];
      std::snprintf(range, sizeof range, "must be a number from %llu to %llu",
                    static_cast<unsigned long long>(min), static_cast<unsigned long long>(max));
      problems_.Fail(PathOf(key), range);
      return;
    }
    *out = static_cast<T>(*number);
  }

  // Seconds (a fraction allowed), as milliseconds.
  void Seconds(std::string_view key, std::uint64_t* out_ms, bool required = false) {
    const Json* value = Find(key, required);
    if (value == nullptr) return;
    // Any JSON number passes the type check, fractions included, and values outside 0 to 1e9
    // seconds are refused; on success the value is rounded to the nearest millisecond, so 1.5
    // becomes 1500 and 0.0004 becomes 0.
    if (!value->is_number() || value->get<double>() < 0 || value->get<double>() > 1e9) {
      problems_.Fail(PathOf(key), "must be a number of seconds from 0 to 1000000000");
      return;
    }
    *out_ms = static_cast<std::uint64_t>(std::llround(value->get<double>() * 1000));
  }

  // UTF-8 text of at most `max_bytes` bytes without NUL.
  void Text(std::string_view key, std::string* out, std::size_t max_bytes, bool required = false) {
    const Json* value = Find(key, required);
    if (value == nullptr) return;
    ReadText(*value, PathOf(key), out, max_bytes);
  }

  // Used by Text and by callers that read array elements or nullable fields and pass their own
  // path; the length bound counts bytes, not characters.
  void ReadText(const Json& value, const std::string& path, std::string* out,
                std::size_t max_bytes) {
    if (!value.is_string()) {
      problems_.Fail(path, "must be a text");
      return;
    }
    const std::string& text = value.get_ref<const std::string&>();
    // The size check comes first, so an overlong text that also holds a NUL is reported as too
    // long.
    if (text.size() > max_bytes) {
      problems_.Fail(path, "is longer than " + std::to_string(max_bytes) + " bytes");
    } else if (text.find('\0') != std::string::npos) {
      problems_.Fail(path, "must not contain a NUL character");
    } else {
      *out = text;
    }
  }

  // Only JSON true or false passes; 0 and 1 are refused.
  void Flag(std::string_view key, bool* out) {
    const Json* value = Find(key);
    if (value == nullptr) return;
    if (!value->is_boolean()) {
      problems_.Fail(PathOf(key), "must be true or false");
      return;
    }
    *out = value->get<bool>();
  }

  void Address(std::string_view key, BD_ADDR* out, bool required) {
    const Json* value = Find(key, required);
    if (value == nullptr) return;
    std::optional<BD_ADDR> address;
    // Only a text can be an address; ParseAddressText decides which spellings it accepts.
    if (value->is_string()) address = ParseAddressText(value->get_ref<const std::string&>());
    if (!address) {
      problems_.Fail(PathOf(key), "must be an address text such as 00-0A-3A-12-34-56");
      return;
    }
    *out = *address;
  }

  void ClassOfDevice(std::string_view key, std::array<std::uint8_t, 3>* out) {
    // The current bytes, low byte first, form the default, so an absent field keeps them: bytes 0C
    // 02 5A give 0x5A020C.
    std::uint32_t value = (*out)[0] | ((*out)[1] << 8) | ((*out)[2] << 16);
    // On an absent or refused field value is unchanged, so the write-back below restores the same
    // three bytes.
    Number(key, &value, 0, 0xFFFFFF);
    *out = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16)};
  }

  // One of `words`; the index of the word found.
  template <std::size_t N>
  void Choice(std::string_view key, const std::array<std::string_view, N>& words, std::size_t* out,
              bool required = false) {
    const Json* value = Find(key, required);
    if (value == nullptr) return;
    // Matching is exact and case-sensitive, so "Echo" fails; the message then lists every word in
    // order.
    if (value->is_string()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (value->get_ref<const std::string&>() == words[i]) {
          *out = i;
          return;
        }
      }
    }
    std::string list;
    for (std::string_view word : words) list += (list.empty() ? "" : ", ") + std::string(word);
    problems_.Fail(PathOf(key), "must be one of " + list);
  }

  // The array at `key` (an absent one is empty).
  const Json* Array(std::string_view key, bool required = false) {
    // An absent key returns null, which callers treat as an empty list; a present value that is
    // not an array is reported and also returns null.
    const Json* value = Find(key, required);
    if (value != nullptr && !value->is_array()) {
      problems_.Fail(PathOf(key), "must be an array");
      return nullptr;
    }
    return value;
  }

  void Finish() {
    // After a problem, the later reads never marked their keys, so checking now would only add a
    // false unknown field, which Problems would drop anyway.
    if (!problems_.ok() || !json_.is_object()) return;
    for (const auto& [key, value] : json_.items()) {
      if (!known_.contains(key)) problems_.Fail(PathOf(key), "unknown field");
    }
  }

  Problems& problems() { return problems_; }

 private:
  Problems& problems_;
  const Json& json_;
  std::string path_;
  // Keys asked for through Find, whether present or not.
  std::set<std::string, std::less<>> known_;
};

constexpr std::size_t kMaxNameBytes = 248;    // the HCI's name field
constexpr std::size_t kMaxServiceText = 255;  // keeps every service-found message small
constexpr std::size_t kMaxPinBytes = 16;

// ReadServiceType stores a word's position here as the type number, so "hcrp" gives 2 and the
// order decides those numbers.
constexpr std::array<std::string_view, 5> kTypeWords = {"unknown", "rfcomm", "hcrp", "obex-push",
                                                        "scn"};
// ReadService casts the chosen index straight to ServiceBehaviour, so this order must match that
// enum.
constexpr std::array<std::string_view, 3> kBehaviourWords = {"echo", "modem", "sink"};
// ReadConnectionTest casts the chosen index straight to TestOutcome, so this order must match that
// enum.
constexpr std::array<std::string_view, 4> kOutcomeWords = {"connected", "failed", "closed",
                                                           "silent"};

// Optional field: an absent one leaves *type unchanged. A number up to 0xFFFF is kept as it is, so
// types without a word can still be given.
void ReadServiceType(Object& object, std::uint16_t* type) {
  const Json* value = object.Find("type");
  if (value == nullptr) return;
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= 0xFFFF) {
    *type = value->get<std::uint16_t>();
    return;
  }
  if (value->is_string()) {
    for (std::size_t i = 0; i < kTypeWords.size(); ++i) {
      if (value->get_ref<const std::string&>() == kTypeWords[i]) {
        *type = static_cast<std::uint16_t>(i);
        return;
      }
    }
  }
  object.problems().Fail(object.PathOf("type"),
                         "must be unknown, rfcomm, hcrp, obex-push, scn or a number up to 65535");
}

// Reads one SDP service record. Fields whose default or requirement depends on the type are read
// after the type, so the order of these reads matters.
ScenarioService ReadService(Problems& problems, const Json& json, const std::string& path,
                            std::size_t index) {
  ScenarioService service;
  Object object(problems, json, path);
  // The default handle is 0x10000 plus the list position: the service at index 2 gets 0x10002
  // unless "handle" is given.
  service.handle = static_cast<std::uint32_t>(0x10000 + index);
  object.Number("handle", &service.handle, 0, 0xFFFFFFFF);
  // uuid is required; Find only reports it missing, so a present but unparsable one is reported
  // here.
  if (const Json* uuid = object.Find("uuid", true)) {
    std::optional<Uuid> parsed;
    if (uuid->is_string()) parsed = ParseUuid(uuid->get_ref<const std::string&>());
    if (parsed) {
      service.uuid = *parsed;
    } else {
      problems.Fail(object.PathOf("uuid"),
                    "must be a UUID such as 0x1101 or 00001101-0000-1000-8000-00805F9B34FB");
    }
  }
  ReadServiceType(object, &service.type);
  // Services with an RFCOMM server channel default to PSM 3 and must give an scn from 1 to 30;
  // other types default to PSM 0.
  const bool has_scn = service.type == kServiceTypeRfcomm || service.type == kServiceTypeObexPush ||
                       service.type == kServiceTypeScn;
  service.psm = has_scn ? 3 : 0;
  object.Number("psm", &service.psm, 0, 0xFFFF);
  object.Text("name", &service.name, kMaxServiceText);
  object.Text("description", &service.description, kMaxServiceText);
  object.Text("provider", &service.provider, kMaxServiceText);
  object.Number("scn", &service.scn, 1, 30, has_scn);
  // An scn on a type without one is refused rather than silently ignored.
  if (!has_scn && object.Find("scn") != nullptr) {
    problems.Fail(object.PathOf("scn"), "only services of type rfcomm, obex-push and scn have one");
  }
  const bool hcrp = service.type == kServiceTypeHcrp;
  // HCRP services must give their data, control and notification PSMs; for other types these are
  // optional.
  object.Number("data_psm", &service.data_psm, 1, 0xFFFF, hcrp);
  object.Number("control_psm", &service.control_psm, 1, 0xFFFF, hcrp);
  object.Number("notification_psm", &service.notification_psm, 1, 0xFFFF, hcrp);
  if (const Json* texts = object.Array("hcrp_texts")) {
    // More than three texts is an error, and the loop never reads past index 2.
    if (texts->size() > 3) problems.Fail(object.PathOf("hcrp_texts"), "holds at most 3 texts");
    for (std::size_t i = 0; i < texts->size() && i < 3; ++i) {
      object.ReadText((*texts)[i], object.PathOf("hcrp_texts") + "[" + std::to_string(i) + "]",
                      &service.hcrp_texts[i], kMaxServiceText);
    }
  }
  object.Number("formats", &service.formats, 0, 0xFFFFFFFF);
  // HCRP services default to sink (index 2), all others to echo (index 0).
  std::size_t behaviour = service.type == kServiceTypeHcrp ? 2 : 0;
  object.Choice("behaviour", kBehaviourWords, &behaviour);
  service.behaviour = static_cast<ServiceBehaviour>(behaviour);
  // Finish runs last, so every field read above counts as known.
  object.Finish();
  return service;
}

// The sdp object is optional; its services are read in order and reading stops at the first
// problem.
void ReadSdp(Object& device_object, ScenarioDevice* device) {
  const Json* json = device_object.Find("sdp");
  if (json == nullptr) return;
  Problems& problems = device_object.problems();
  Object object(problems, *json, device_object.PathOf("sdp"));
  object.Number("delay_ms", &device->sdp_delay_ms, 0, 600000);
  object.Number("status", &device->sdp_status, 0, 0xFFFF);
  if (const Json* services = object.Array("services")) {
    for (std::size_t i = 0; i < services->size() && problems.ok(); ++i) {
      device->services.push_back(ReadService(
          problems, (*services)[i], object.PathOf("services") + "[" + std::to_string(i) + "]", i));
    }
  }
  object.Finish();
}

// Each window gives from and optionally until, in seconds; an in_range array that is present must
// hold at least one window.
void ReadInRange(Object& device_object, ScenarioDevice* device) {
  const Json* windows = device_object.Array("in_range");
  if (windows == nullptr) return;
  Problems& problems = device_object.problems();
  if (windows->empty()) problems.Fail(device_object.PathOf("in_range"), "must not be empty");
  for (std::size_t i = 0; i < windows->size() && problems.ok(); ++i) {
    Object object(problems, (*windows)[i],
                  device_object.PathOf("in_range") + "[" + std::to_string(i) + "]");
    RangeWindow window;
    object.Seconds("from", &window.from_ms);
    std::uint64_t until = 0;
    // until is read only when present, so a window without it keeps RangeWindow's default
    // until_ms; a given until must be strictly later than from, so from 5 with until 5 fails.
    if (object.Find("until") != nullptr) {
      object.Seconds("until", &until);
      if (problems.ok() && until <= window.from_ms) {
        problems.Fail(object.PathOf("until"), "must be later than from");
      }
      window.until_ms = until;
    }
    object.Finish();
    device->in_range.push_back(window);
  }
}

void ReadConnectionTest(Object& device_object, ScenarioDevice* device) {
  const Json* json = device_object.Find("connection_test");
  if (json == nullptr) return;
  Object object(device_object.problems(), *json, device_object.PathOf("connection_test"));
  ConnectionTestScript script;
  std::size_t outcome = 0;
  // result is required; code is required only when result is "failed".
  object.Choice("result", kOutcomeWords, &outcome, true);
  script.outcome = static_cast<TestOutcome>(outcome);
  object.Number("code", &script.code, 0, 0xFFFF, script.outcome == TestOutcome::kFailed);
  object.Finish();
  device->connection_test = script;
}

void ReadLink(Object& device_object, ScenarioDevice* device) {
  const Json* json = device_object.Find("link");
  if (json == nullptr) return;
  Object object(device_object.problems(), *json, device_object.PathOf("link"));
  object.Number("level", &device->link.level, 0, 255);
  object.Number("quality", &device->link.quality, 0, 0xFFFF);
  object.Number("rssi", &device->link.rssi, 0, 0xFFFF);
  object.Flag("master", &device->link.master);
  object.Finish();
}

ScenarioDevice ReadDevice(Problems& problems, const Json& json, const std::string& path,
                          std::size_t index) {
  ScenarioDevice device;
  // The default inquiry answer time grows with the list position: index 0 answers at 300 ms, index
  // 2 at 300 + 900 = 1200 ms.
  device.inquiry_response_ms = static_cast<std::uint32_t>(300 + 450 * index);
  Object object(problems, json, path);
  // address is required; ParseScenario checks it against unspecified and already used addresses
  // after the device is read.
  object.Address("address", &device.address, true);
  object.ClassOfDevice("class", &device.class_of_device);
  // An explicit null name is treated like an absent one and leaves the default name.
  if (const Json* name = object.Find("name"); name != nullptr && !name->is_null()) {
    object.ReadText(*name, object.PathOf("name"), &device.name, kMaxNameBytes);
  }
  object.Number("page_scan_repetition_mode", &device.page_scan_repetition_mode, 0, 2);
  object.Number("page_scan_period_mode", &device.page_scan_period_mode, 0, 2);
  object.Number("page_scan_mode", &device.page_scan_mode, 0, 3);
  // The default clock offset differs per device and stays within 15 bits: index 1 gives 0x1000 +
  // 0x0321 = 0x1321.
  device.clock_offset = static_cast<std::uint16_t>(0x1000 + 0x0321 * index) & 0x7FFF;
  object.Number("clock_offset", &device.clock_offset, 0, 0x7FFF);
  ReadInRange(object, &device);
  object.Number("inquiry_response_ms", &device.inquiry_response_ms, 0, 60000);
  object.Number("name_delay_ms", &device.name_delay_ms, 0, 600000);
  object.Number("name_status", &device.name_status, 0, 255);
  ReadSdp(object, &device);
  // A null pin leaves device.pin unset; any text, even an empty one, sets it, and pairing with
  // that device then needs an exact match.
  if (const Json* pin = object.Find("pin"); pin != nullptr && !pin->is_null()) {
    std::string text;
    object.ReadText(*pin, object.PathOf("pin"), &text, kMaxPinBytes);
    device.pin = text;
  }
  object.Flag("authentication", &device.authentication);
  object.Number("connect_delay_ms", &device.connect_delay_ms, 0, 600000);
  ReadConnectionTest(object, &device);
  ReadLink(object, &device);
  object.Finish();
  return device;
}

// Fields are written over the values already in *adapter, so any field left out keeps its
// DefaultAdapter value.
void ReadAdapter(Problems& problems, const Json& json, ScenarioAdapter* adapter) {
  Object object(problems, json, "adapter");
  object.Address("address", &adapter->address, false);
  object.Text("name", &adapter->name, kMaxNameBytes);
  object.Text("revision", &adapter->revision, 250);
  object.Text("firmware", &adapter->firmware, 255);
  if (const Json* features = object.Find("features")) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (features->is_string()) bytes = ParseHexBytes(features->get_ref<const std::string&>());
    // features must be exactly 8 bytes, with blanks allowed between pairs.
    if (bytes && bytes->size() == 8) {
      std::copy(bytes->begin(), bytes->end(), adapter->features.begin());
    } else {
      problems.Fail(object.PathOf("features"),
                    "must be 8 bytes in hex, such as \"FF FF 0F 00 08 08 00 00\"");
    }
  }
  object.Flag("hcrp", &adapter->hcrp);
  object.Number("security_mode", &adapter->security_mode, 0, 31);
  object.Text("pin", &adapter->pin, kMaxPinBytes);
  object.ClassOfDevice("class", &adapter->class_of_device);
  object.Seconds("request_timeout", &adapter->request_timeout_ms);
  if (const Json* ports = object.Array("system_ports")) {
    // A given list replaces the default ports entirely, so an empty array leaves none.
    adapter->system_ports.clear();
    for (std::size_t i = 0; i < ports->size() && problems.ok(); ++i) {
      const std::string path = object.PathOf("system_ports") + "[" + std::to_string(i) + "]";
      std::string name;
      object.ReadText((*ports)[i], path, &name, 16);
      // Each entry must be a name ParsePortName accepts and not one it marks as a channel.
      if (problems.ok() && (!ParsePortName(name) || ParsePortName(name)->IsChannel())) {
        problems.Fail(path, "must be a port name such as COM1 or LPT1");
      }
      adapter->system_ports.push_back(name);
    }
  }
  object.Finish();
}

// "do": a ctl command line ("pin-request 00-0A-3A-12-34-56") or its words as an array of texts,
// which keeps blanks inside a word (a name).
void ReadTimeline(Object& root, Scenario* scenario) {
  const Json* events = root.Array("timeline");
  if (events == nullptr) return;
  Problems& problems = root.problems();
  for (std::size_t i = 0; i < events->size() && problems.ok(); ++i) {
    // The root path is empty, so event paths are built directly as "timeline[3]".
    Object object(problems, (*events)[i], "timeline[" + std::to_string(i) + "]");
    TimelineEvent event;
    // at is required, in seconds with fractions allowed.
    object.Seconds("at", &event.at_ms, true);
    if (const Json* what = object.Find("do", true)) {
      if (what->is_string()) {
        std::string word;
        // Only the blank character separates words, and runs of blanks collapse: "pin-request
        // 00-0A-3A-12-34-56 " gives two words.
        for (char c : what->get_ref<const std::string&>()) {
          if (c != ' ') {
            word += c;
          } else if (!word.empty()) {
            event.words.push_back(std::move(word));
            word.clear();
          }
        }
        if (!word.empty()) event.words.push_back(std::move(word));
      } else if (what->is_array() && std::all_of(what->begin(), what->end(), [](const Json& word) {
                   return word.is_string();
                 })) {
        for (const Json& word : *what) event.words.push_back(word.get<std::string>());
      } else {
        problems.Fail(object.PathOf("do"), "must be a ctl command as a text or an array of texts");
      }
      // Command parsing runs only on well-formed words; ParseCtlCommand's own error text becomes
      // the message for "do".
      if (problems.ok()) {
        const CtlParse parse = ParseCtlCommand(event.words);
        if (parse.command) {
          event.command = *parse.command;
        } else {
          problems.Fail(object.PathOf("do"), parse.error);
        }
      }
    }
    object.Finish();
    scenario->timeline.push_back(std::move(event));
  }
}

// The adapter ParseScenario starts from; an adapter object overrides single fields of it.
ScenarioAdapter DefaultAdapter() {
  ScenarioAdapter adapter;
  adapter.address = {0x21, 0x7B, 0xA3, 0x60, 0x10, 0x00};
  adapter.name = "Kolvo";
  adapter.revision = "Kolvo BT-Karte HCI 1.1";
  adapter.firmware = "1.16.13";
  adapter.features = {0xFF, 0xFF, 0x0F, 0x00, 0x08, 0x08, 0x00, 0x00};
  adapter.pin = "0000";
  adapter.class_of_device = {0x0C, 0x01, 0x02};
  adapter.system_ports = {"COM1", "COM2", "LPT1"};
  return adapter;
}

}  // namespace

ScenarioParse ParseScenario(std::string_view json_text) {
  Json json;
  // A key given twice in one object would silently lose one of its values.
  std::vector<std::set<std::string>> keys_seen;
  std::string duplicate;
  // One set of keys per open object, used as a stack: object_start pushes, object_end pops, and
  // each key is checked against the innermost set only, so the same key in sibling or nested
  // objects is accepted.
  const Json::parser_callback_t watch_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      keys_seen.emplace_back();
    } else if (event == Json::parse_event_t::object_end && !keys_seen.empty()) {
      keys_seen.pop_back();
    } else if (event == Json::parse_event_t::key && !keys_seen.empty() && parsed.is_string() &&
               !keys_seen.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
      // Only the first repeated key is remembered and reported.
      duplicate = parsed.get<std::string>();
    }
    // Returning true keeps every value; the callback only watches.
    return true;
  };
  try {
    // With these arguments the library throws on bad JSON and skips comments in the text.
    json = Json::parse(json_text, watch_keys, true, true);
  } catch (const Json::exception& e) {
    // The library's text starts with its own error id in brackets; the rest names the place.
    std::string what = e.what();
    const std::size_t end_of_id = what.find("] ");
    return {std::nullopt, "not valid JSON: " +
                              (end_of_id == std::string::npos ? what : what.substr(end_of_id + 2))};
  }
  // Duplicates are reported after a successful parse and before any field is read.
  if (!duplicate.empty()) {
    return {std::nullopt, "the field \"" + duplicate + "\" is given twice in one object"};
  }
  Problems problems;
  Scenario scenario;
  // The adapter starts from defaults, so a scenario without an adapter object still has one.
  scenario.adapter = DefaultAdapter();
  Object root(problems, json, "");
  if (const Json* adapter = root.Find("adapter"))
    ReadAdapter(problems, *adapter, &scenario.adapter);
  // devices is required, though an empty array passes.
  if (const Json* devices = root.Array("devices", true)) {
    for (std::size_t i = 0; i < devices->size() && problems.ok(); ++i) {
      const std::string path = "devices[" + std::to_string(i) + "]";
      ScenarioDevice device = ReadDevice(problems, (*devices)[i], path, i);
      // A device that failed to read is neither address-checked nor kept.
      if (!problems.ok()) break;
      // Address checks run here rather than in ReadDevice because uniqueness needs the devices
      // kept so far.
      if (IsUnspecifiedAddress(device.address)) {
        problems.Fail(path + ".address", "must not be all 00 or all FF");
      }
      for (const ScenarioDevice& other : scenario.devices) {
        if (other.address == device.address) {
          problems.Fail(path + ".address", "is used by an earlier device too");
        }
      }
      scenario.devices.push_back(std::move(device));
    }
  }
  // The timeline's commands are parsed from their words alone and are not checked against the
  // devices here.
  ReadTimeline(root, &scenario);
  // The root's Finish runs last, after adapter, devices and timeline have marked their keys.
  root.Finish();
  // Any problem discards the whole scenario; only the first error text is returned.
  if (!problems.ok()) return {std::nullopt, problems.error()};
  return {std::move(scenario), {}};
}

}  // namespace vornik::sim
