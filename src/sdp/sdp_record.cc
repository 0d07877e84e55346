/*
 * Decides whether two service records describe the same service by their type-specific channel
 * fields.
 */
#include "sdp/sdp_record.h"

namespace vornik {

bool SameRecord(const SDPRecord& first, const SDPRecord& second) {
  if (first.type != second.type) return false;
  switch (first.type) {
    case kSdpTypeRfcomm:
    case kSdpTypeObexPush: return first.scn == second.scn;
    case kSdpTypeHcrp:
      return first.hcrp_data_psm == second.hcrp_data_psm &&
             first.hcrp_control_psm == second.hcrp_control_psm &&
             first.hcrp_notification_psm == second.hcrp_notification_psm;
    // Type 4 lands here too, although it carries an SCN.
    default: return false;
  }
}

}  // namespace vornik
