#include "bluez/l2cap_socket.h"

#include <errno.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "bluez/link_security.h"

namespace vornik::bluez {
namespace {

// The kernel's L2CAP address (struct sockaddr_l2 of its Bluetooth headers), written out here so
// that the build needs no Bluetooth library. Numbers are little-endian, the address in HCI order.
struct L2capAddress {
  sa_family_t family;
  std::uint16_t psm;
  std::uint8_t address[6];
  std::uint16_t cid;
  std::uint8_t address_type;
};

// The kernel's L2CAP socket options (struct l2cap_options), of which only the outgoing MTU is read.
struct L2capOptions {
  std::uint16_t omtu;
  std::uint16_t imtu;
  std::uint16_t flush_to;
  std::uint8_t mode;
  std::uint8_t fcs;
  std::uint8_t max_tx;
  std::uint16_t txwin_size;
};

constexpr int kBtProtoL2cap = 0;
constexpr int kSolL2cap = 6;
constexpr int kL2capOptions = 0x01;
constexpr std::uint8_t kBrEdrAddress = 0x00;

std::uint16_t LittleEndian(std::uint16_t value) {
  std::uint16_t out = 0;
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

}  // namespace

std::variant<UniqueFd, int> ConnectL2cap(const driver::BD_ADDR& address, unsigned short psm,
                                         LinkSecurity security) {
  UniqueFd fd(::socket(AF_BLUETOOTH, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, kBtProtoL2cap));
  if (!fd.valid()) return errno;
  if (const int refused = RequestLinkSecurity(fd.get(), security); refused != 0) return refused;
  L2capAddress remote{};
  remote.family = AF_BLUETOOTH;
  remote.psm = LittleEndian(psm);
  std::memcpy(remote.address, address.data(), address.size());
  remote.address_type = kBrEdrAddress;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 &&
      errno != EINPROGRESS) {
    return errno;
  }
  return fd;
}

std::size_t L2capSendLimit(int fd) {
  L2capOptions options{};
  socklen_t length = sizeof options;
  if (::getsockopt(fd, kSolL2cap, kL2capOptions, &options, &length) != 0 || options.omtu == 0) {
    return kL2capDefaultMtu;
  }
  return options.omtu;
}

}  // namespace vornik::bluez
