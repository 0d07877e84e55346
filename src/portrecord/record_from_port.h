#pragma once

#include <memory>

#include "portrecord/tvcom_info.h"
#include "sdp/sdp_record.h"

namespace vornik {

// The record of the remote service an installed port describes (handle 1), so that a service
// found by a query can be recognised as installed: HCRP services (0x1125–0x1127) take the three
// HCRP PSMs; our printer-port service, Serial Port, LAN Access and Dial-up Networking are RFCOMM
// services with the port's SCN; OBEX Object Push keeps its SCN with no formats; any other UUID
// gives a record of unknown type.
std::unique_ptr<SDPRecord> RecordFromPort(const TvCOMInfo& port);

}  // namespace vornik
