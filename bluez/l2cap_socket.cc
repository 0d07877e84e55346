#include "bluez/l2cap_socket.h"

#include <errno.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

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

constexpr int kBtProtoL2cap = 0;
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

}  // namespace vornik::bluez
