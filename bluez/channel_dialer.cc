#include "bluez/channel_dialer.h"

#include "bluez/l2cap_socket.h"
#include "bluez/rfcomm_socket.h"

namespace vornik::bluez {

std::variant<UniqueFd, int> DialChannel(const driver::BD_ADDR& address, const driver::ChannelTarget& target,
                                        LinkSecurity security) {
  if (target.psm == driver::kRfcommPsm) return ConnectRfcomm(address, target.scn, security);
  return ConnectL2cap(address, target.psm, security);
}

}  // namespace vornik::bluez
