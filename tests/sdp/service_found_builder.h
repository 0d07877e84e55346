#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/bd_addr.h"
#include "sdp/uuid.h"

namespace vornik {

// Builds C99OC_SDP_SERVICE_FOUND payloads field by field, as the driver lays them out: numbers
// big-endian, texts as a 16-bit length and the UTF-8 bytes with their NUL.
class ServiceFoundBuilder {
 public:
  ServiceFoundBuilder& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  ServiceFoundBuilder& U16(std::uint16_t value) {
    return U8(static_cast<std::uint8_t>(value >> 8)).U8(static_cast<std::uint8_t>(value));
  }
  ServiceFoundBuilder& U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value >> 16)).U16(static_cast<std::uint16_t>(value));
  }
  template <typename Bytes>
  ServiceFoundBuilder& Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A text field with its NUL; an empty text is the length 0 alone.
  ServiceFoundBuilder& Text(std::string_view utf8) {
    if (utf8.empty()) return U16(0);
    U16(static_cast<std::uint16_t>(utf8.size() + 1));
    Raw(utf8);
    return U8(0);
  }
  // Handle, address, UUID, PSM, type and the three texts.
  ServiceFoundBuilder& Fixed(std::uint32_t handle, const BD_ADDR& address, const Uuid& uuid,
                             std::uint16_t psm, std::uint16_t type, std::string_view name,
                             std::string_view description = "", std::string_view provider = "") {
    return U32(handle)
        .Raw(address)
        .Raw(uuid)
        .U16(psm)
        .U16(type)
        .Text(name)
        .Text(description)
        .Text(provider);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // The whole message: C99 header (opcode 1024) and payload.
  std::vector<std::uint8_t> Message() const {
    std::vector<std::uint8_t> message = {0x04, 0x00, static_cast<std::uint8_t>(bytes_.size() >> 8),
                                         static_cast<std::uint8_t>(bytes_.size())};
    message.insert(message.end(), bytes_.begin(), bytes_.end());
    return message;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vornik
