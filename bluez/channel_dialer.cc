#include "bluez/channel_dialer.h"

#include "bluez/l2cap_socket.h"
#include "bluez/rfcomm_socket.h"

namespace vornik::bluez {

std::variant<UniqueFd, int> DialChannel(const driver::BD_ADDR& address, const driver::ChannelTarget& target,
                                        bool authenticate) {
  if (target.psm == driver::kRfcommPsm) return ConnectRfcomm(address, target.scn, authenticate);
  return ConnectL2cap(address, target.psm, authenticate);
}

}  // namespace vornik::bluez
