#pragma once

#include <sys/socket.h>

#include <vector>

#include "bluez/profile_channels.h"

namespace vornik::bluez {

// Our own channel sockets as the test plays them: each dial gets one end of a fresh socket pair
// (sequential packets for an L2CAP channel, a stream for RFCOMM, as the kernel's sockets are) and
// the test keeps the other end as the remote device's; or the dial fails at once with `error`.
class SocketPairDialer {
 public:
  struct Dialed {
    driver::BD_ADDR address{};
    driver::ChannelTarget target;
    LinkSecurity security = LinkSecurity::kLow;
    UniqueFd remote;
  };

  ProfileChannels::Dialer Dial() {
    return [this](const driver::BD_ADDR& address, const driver::ChannelTarget& target,
                  LinkSecurity security) -> std::variant<UniqueFd, int> {
      dialed.push_back({address, target, security, UniqueFd()});
      if (error != 0) return error;
      const int type = target.psm == driver::kRfcommPsm ? SOCK_STREAM : SOCK_SEQPACKET;
      int ends[2];
      if (::socketpair(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return errno;
      dialed.back().remote = UniqueFd(ends[1]);
      return UniqueFd(ends[0]);
    };
  }

  std::vector<Dialed> dialed;
  int error = 0;
};

}  // namespace vornik::bluez
