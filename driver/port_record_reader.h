#pragma once

#include <optional>
#include <span>

#include "driver/port_record.h"
#include "platform/registry.h"

namespace vornik::driver {

// Where a record's service name comes from: the NT family builds it from FRIENDLYNAME (the text
// before its last " auf " when " an " follows); the 9x family takes ServiceName and falls back to
// FRIENDLYNAME when that is empty.
enum class NameSource { kFriendlyName, kServiceNameFirst };

// The record values of one registry key. Value names match without regard to case; a missing value
// keeps its default. PSM_Data, PSM_Control, PSM_Notification and ID_PSM form one group, the
// Nokia options DontSendRPN, MinConnectionDuration, AllowRoleSwitch another: a value of the wrong
// kind or longer than its field skips the rest of its group. Such a value outside the groups
// makes the record unreadable (empty). BD_ADDR of six FF bytes or LocalService 1 marks an own
// service.
std::optional<PortRecordValues> ReadPortRecordValues(std::span<const RegEntry> values,
                                                     NameSource names);

}  // namespace vornik::driver
