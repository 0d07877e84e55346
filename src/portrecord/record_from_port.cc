/*
 * Builds the SDP record that stands for an installed port. It copies the port's address, UUID, PSM
 * and three texts, then picks the record type and that type's channel fields from the UUID. The
 * handle is always 1.
 */
#include "portrecord/record_from_port.h"

namespace vornik {

std::unique_ptr<SDPRecord> RecordFromPort(const TvCOMInfo& port) {
  auto record = std::make_unique<SDPRecord>();
  record->handle = 1;
  record->address = port.BD_ADDR;
  record->uuid = port.UUID;
  record->psm = port.PSM;
  record->service_name = port.ServiceName;
  record->service_description = port.ServiceDescription;
  record->provider_name = port.ProviderName;
  // HCRP is tested first. A record of this type carries the three HCRP PSMs and no SCN.
  if (IsHcrpService(port.UUID)) {
    record->type = kSdpTypeHcrp;
    record->hcrp_data_psm = port.PSM_Data;
    record->hcrp_control_psm = port.PSM_Control;
    record->hcrp_notification_psm = port.PSM_Notification;
  } else if (port.UUID == OwnPrinterServiceUUID || IsUuid16(port.UUID, 0x1101) ||
             IsUuid16(port.UUID, 0x1102) || IsUuid16(port.UUID, 0x1103)) {
    record->type = kSdpTypeRfcomm;
    record->scn = port.SCN;
  } else if (IsUuid16(port.UUID, 0x1105)) {
    record->type = kSdpTypeObexPush;
    record->scn = port.SCN;
  }
  return record;
}

}  // namespace vornik
