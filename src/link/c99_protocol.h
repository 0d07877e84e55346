#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vornik {

// Opcodes of the C99 protocol, program to driver.
enum C99Opcode : std::uint16_t {
  C99OC_L2CAP_CONNECT = 1,
  C99OC_L2CAP_DISCONNECT = 3,
  C99OC_HCI_COMMAND = 4,
  C99OC_PIN_REPLY = 6,
  C99OC_AUTHORIZATION_REPLY = 7,
  C99OC_SEARCH_FINISHED = 11,
  C99OC_RFCOMM_CONNECT = 12,
  C99OC_RFCOMM_DISCONNECT = 13,
  C99OC_QUERY_UUID = 19,
  C99OC_SDP_REQUEST = 20,
  C99OC_STARTUP = 21,
  C99OC_WRITE_COD = 22,

  // Driver to program.
  C99OC_CONNECT_FAILED = 1001,
  C99OC_L2CAP_CLOSED = 1002,
  C99OC_L2CAP_CONNECTED = 1003,
  C99OC_TEST_RESPONSE = 1004,  // a connection-test answer that asks for nothing
  C99OC_HCI_EVENT = 1005,
  C99OC_STACK_ACTIVITY = 1006,
  C99OC_PIN_REQUEST = 1008,
  C99OC_AUTHORIZATION_REQUEST = 1009,
  C99OC_STACK_STATE = 1014,
  C99OC_TEXT_MESSAGE = 1015,
  C99OC_RFCOMM_CONNECTED = 1016,
  C99OC_RFCOMM_CLOSED = 1017,
  C99OC_UNKNOWN_OPCODE = 1018,
  C99OC_UNKNOWN_HCI_OPCODE = 1019,
  C99OC_INVALID_LENGTH = 1020,
  C99OC_LENGTH_MISMATCH = 1021,
  C99OC_UUID_SUPPORT = 1023,
  C99OC_SDP_SERVICE_FOUND = 1024,
  C99OC_SDP_COMPLETE = 1025,
  C99OC_DONGLE_TEXT = 1502,
};

// Every message starts with opcode and payload length, 16 bits each, big-endian; the length
// counts the payload only.
inline constexpr std::size_t kC99HeaderSize = 4;

// The smallest payload length the reader refuses.
inline constexpr std::uint16_t MAX_LEN_READ_DATA = 4050;

struct C99Header {
  std::uint16_t opcode = 0;
  std::uint16_t length = 0;
};

// One complete message: the header and exactly `length` payload bytes, nothing more. It belongs
// to the reader until it is posted and to the dispatcher afterwards.
using C99Buffer = std::unique_ptr<std::uint8_t[]>;

inline std::uint16_t ReadBe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline void WriteBe16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 8);
  bytes[1] = static_cast<std::uint8_t>(value);
}

// `bytes` holds at least kC99HeaderSize bytes.
inline C99Header ReadC99Header(const std::uint8_t* bytes) {
  return {ReadBe16(bytes), ReadBe16(bytes + 2)};
}

}  // namespace vornik
