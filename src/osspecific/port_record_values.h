#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "portrecord/tvcom_info.h"

namespace vornik {

// The port record as registry values, apart from any I/O. Bytes values hold their numbers in
// little-endian order and the address most significant byte first; the record keeps HCI order.

// Where a record's service name comes from when it is read: Windows NT takes it from
// FRIENDLYNAME; Windows 9x takes ServiceName and falls back to FRIENDLYNAME when that is empty.
enum class ServiceNameSource { kFriendlyName, kServiceNameThenFriendlyName };

// The values every record carries, in the order they are written: BD_ADDR … LocalService, then
// ID_PSM when it is not 0. FRIENDLYNAME is built with `port_name`.
std::vector<RegEntry> CommonValues(std::string_view port_name, const TvCOMInfo& record);

// The edits that write the common values into the key at `key_path` (HKEY_LOCAL_MACHINE); an
// ID_PSM of 0 removes the stored one.
std::vector<RegEdit> CommonValueEdits(std::string_view key_path, std::string_view port_name,
                                      const TvCOMInfo& record);

// Edits that set `values` in the key at `key_path` (HKEY_LOCAL_MACHINE), in their order.
std::vector<RegEdit> SetValueEdits(std::string_view key_path, const std::vector<RegEntry>& values);

enum class RecordRead {
  kComplete,
  // A value outside the groups had another kind or was longer than its field; the values read
  // before it are in the record.
  kAborted,
};

// Reads a record from its key's values (names compare without regard to ASCII case) into
// `record`, which the caller has reset. A missing value leaves its field alone. PSM_Data,
// PSM_Control, PSM_Notification, ID_PSM form one group, DontSendRPN, MinConnectionDuration,
// AllowRoleSwitch another, LocalService a third: a bad value inside a group skips the rest of
// that group (for LocalService a missing value too); a bad value elsewhere aborts. A value
// shorter than its field fills the field's first bytes. LocalService is true when BD_ADDR reads as
// six 0xFF bytes or the LocalService number is not 0.
RecordRead ParseRecordValues(const std::vector<RegEntry>& values, ServiceNameSource source,
                             TvCOMInfo* record);

}  // namespace vornik
