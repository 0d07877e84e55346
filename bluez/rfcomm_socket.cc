#include "bluez/rfcomm_socket.h"

#include <errno.h>
#include <sys/socket.h>

#include <cstring>


namespace vornik::bluez {
namespace {

// The kernel's RFCOMM address (struct sockaddr_rc of its Bluetooth headers), written out here so
// that the build needs no Bluetooth library; the address in HCI order.
struct RfcommAddress {
  sa_family_t family;
  std::uint8_t address[6];
  std::uint8_t channel;
};

constexpr int kBtProtoRfcomm = 3;

}  // namespace

std::variant<UniqueFd, int> ConnectRfcomm(const driver::BD_ADDR& address, std::uint8_t channel,
                                          LinkSecurity security) {
  UniqueFd fd(::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, kBtProtoRfcomm));
  if (!fd.valid()) return errno;
  if (const int refused = RequestLinkSecurity(fd.get(), security); refused != 0) return refused;
  RfcommAddress remote{};
  remote.family = AF_BLUETOOTH;
  std::memcpy(remote.address, address.data(), address.size());
  remote.channel = channel;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS) {
    return errno;
  }
  return fd;
}

}  // namespace vornik::bluez
