/*
 * Reset builds a default record, moves the three kept texts into it, then move-assigns it back.
 */
#include "portrecord/tvcom_info.h"

#include <utility>

namespace vornik {

void TvCOMInfo::Reset() {
  TvCOMInfo fresh;
  fresh.DeviceDesc = std::move(DeviceDesc);
  fresh.TimeStamp = std::move(TimeStamp);
  fresh.PORTNAME = std::move(PORTNAME);
  *this = std::move(fresh);
}

}  // namespace vornik
