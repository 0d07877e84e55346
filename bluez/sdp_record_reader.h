#pragma once

#include <optional>
#include <vector>

#include "bluez/sdp_data_element.h"
#include "driver/radio.h"

namespace vornik::bluez {

// Turns the attribute lists of a ServiceSearchAttributeResponse (a sequence with one sequence
// of attribute ID and value pairs per record) into the records a service query reports:
// - the handle (0x0000) and the first service class UUID (0x0001);
// - name, description and provider at the primary language's base (0x0006, else 0x0100), texts
//   in ISO 8859-1 turned into UTF-8;
// - the type: HCRP by its class UUIDs (the control, data and notification PSMs from the
//   protocol descriptor lists, 0x0004 and 0x000D), OBEX Object Push and other services by an
//   RFCOMM channel in the protocol descriptor list (with the supported formats, 0x0303, for
//   Object Push), anything else unknown with its L2CAP PSM.
// An attribute of an unexpected form is left out; a structure that is not attribute lists at all
// refuses the whole answer.
std::optional<std::vector<driver::ServiceRecord>> ReadServiceRecords(const DataElement& attribute_lists);

}  // namespace vornik::bluez
