#include "bluez/channel_dialer.h"

#include <errno.h>

namespace vornik::bluez {

std::variant<UniqueFd, int> DialChannel(const driver::BD_ADDR& /*address*/, const driver::ChannelTarget& /*target*/,
                                        bool /*authenticate*/) {
  return EAFNOSUPPORT;
}

}  // namespace vornik::bluez
