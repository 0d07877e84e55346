/*
 * Implements the steps that both Windows families share. Each public operation filters the name
 * through UsablePort, asks the family's Find for the record's key, then reads through ReadRecord
 * or writes through Store. Store applies one list of registry edits and reads PORTNAME back. The
 * families supply Find, Create, GetAllInstallInfo and DeInstallService, and may replace
 * OverwriteEdits.
 */
#include "osspecific/port_record_store.h"

#include "osspecific/port_record_boxes.h"
#include "sdp/address.h"

namespace vornik {

PortRecordStore::PortRecordStore(Registry& registry, UiServices& ui, ServiceNameSource name_source)
    : registry_(registry), ui_(ui), name_source_(name_source) {}

std::optional<PortName> PortRecordStore::UsablePort(std::string_view port_name) {
  std::optional<PortName> port = ParsePortName(port_name);
  // A name that parses but is the driver's channel is refused the same way as one that does not
  // parse.
  if (port && port->IsChannel()) return std::nullopt;
  return port;
}

PortRecordStore::ReadResult PortRecordStore::ReadRecord(const std::string& key_path,
                                                        TvCOMInfo* record) const {
  RegKey key;
  std::vector<RegEntry> values;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path) != kErrorSuccess ||
      key.EnumerateValues(&values) != kErrorSuccess) {
    // A key that exists but cannot be enumerated also counts as missing.
    return ReadResult::kNoKey;
  }
  return ParseRecordValues(values, name_source_, record) == RecordRead::kComplete
             ? ReadResult::kRead
             : ReadResult::kBadValue;
}

bool PortRecordStore::Store(const std::vector<RegEdit>& edits, const std::string& key_path,
                            TvCOMInfo& record) {
  if (registry_.Apply(edits) != kErrorSuccess) return false;
  RegKey key;
  if (key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path) != kErrorSuccess) return false;
  std::string port_name;
  const WinError read = key.ReadString("PORTNAME", &port_name);
  // The record takes whatever PORTNAME the key now holds. A missing PORTNAME still counts as
  // stored and leaves record.PORTNAME unchanged.
  if (read == kErrorSuccess) record.PORTNAME = port_name;
  return read == kErrorSuccess || read == kErrorFileNotFound;
}

std::vector<RegEdit> PortRecordStore::OverwriteEdits(const std::string& key_path,
                                                     const PortName& port,
                                                     const TvCOMInfo& record) {
  return CommonValueEdits(key_path, port.Text(), record);
}

bool PortRecordStore::GetInstallInfo(std::string_view port_name, TvCOMInfo* record) {
  const std::optional<PortName> port = UsablePort(port_name);
  if (!port) return false;
  std::string key_path;
  if (Find(*port, &key_path) != Search::kFound) return false;
  return ReadRecord(key_path, record) == ReadResult::kRead;
}

bool PortRecordStore::InstallService(TvCOMInfo& record, bool overwrite_without_asking) {
  const std::optional<PortName> port = UsablePort(record.PORTNAME);
  if (!port) {
    ShowInvalidPortName(ui_, record.PORTNAME);
    return false;
  }
  // This runs before Find, so both a created and an overwritten record carry the address text as
  // their description.
  if (record.DeviceDesc.empty()) record.DeviceDesc = AddressText(record.BD_ADDR);
  std::string key_path;
  switch (Find(*port, &key_path)) {
    case Search::kFailed:
      return false;
    case Search::kAbsent:
      return Create(*port, record);
    case Search::kFound:
      break;
  }
  // When asking is required, a No answer leaves the existing record untouched.
  if (!overwrite_without_asking && !AskOverwritePort(ui_)) return false;
  const std::vector<RegEdit> edits = OverwriteEdits(key_path, *port, record);
  // An empty edit list means the family cannot rewrite this record, which counts as failure.
  return !edits.empty() && Store(edits, key_path, record);
}

bool PortRecordStore::UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record) {
  const std::optional<PortName> port = UsablePort(port_name);
  if (!port) return false;
  std::string key_path;
  if (Find(*port, &key_path) != Search::kFound) return false;
  return Store(CommonValueEdits(key_path, port->Text(), record), key_path, record);
}

}  // namespace vornik
