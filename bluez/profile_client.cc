/*
 * Writes each UUID byte as two lower-case hex digits, with a hyphen before bytes 4, 6, 8 and 10.
 */
#include "bluez/profile_client.h"

namespace vornik::bluez {

std::string BluezUuidText(const driver::Uuid& uuid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[uuid[i] >> 4];
    text += kDigits[uuid[i] & 0x0F];
  }
  return text;
}

}  // namespace vornik::bluez
