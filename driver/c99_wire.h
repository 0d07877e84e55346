#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vornik::driver {

// The C99 protocol as the driver speaks it on COM99: each message is a 4-byte header (opcode and
// payload length, both 16-bit big-endian) and the payload.

// From the program.
inline constexpr std::uint16_t C99OC_L2CAP_CONNECT = 1;
inline constexpr std::uint16_t C99OC_L2CAP_DISCONNECT = 3;
inline constexpr std::uint16_t C99OC_HCI_COMMAND = 4;
inline constexpr std::uint16_t C99OC_PIN_REPLY = 6;
inline constexpr std::uint16_t C99OC_AUTHORIZATION_REPLY = 7;
inline constexpr std::uint16_t C99OC_SEARCH_FINISHED = 11;
inline constexpr std::uint16_t C99OC_RFCOMM_CONNECT = 12;
inline constexpr std::uint16_t C99OC_RFCOMM_DISCONNECT = 13;
inline constexpr std::uint16_t C99OC_QUERY_UUID = 19;
inline constexpr std::uint16_t C99OC_SDP_REQUEST = 20;
inline constexpr std::uint16_t C99OC_STARTUP = 21;
inline constexpr std::uint16_t C99OC_WRITE_COD = 22;

// To the program.
inline constexpr std::uint16_t C99OC_CONNECT_FAILED = 1001;
inline constexpr std::uint16_t C99OC_L2CAP_CLOSED = 1002;
inline constexpr std::uint16_t C99OC_L2CAP_CONNECTED = 1003;
inline constexpr std::uint16_t C99OC_TEST_RESPONSE = 1004;
inline constexpr std::uint16_t C99OC_HCI_EVENT = 1005;
inline constexpr std::uint16_t C99OC_STACK_ACTIVITY = 1006;
inline constexpr std::uint16_t C99OC_PIN_REQUEST = 1008;
inline constexpr std::uint16_t C99OC_AUTHORIZATION_REQUEST = 1009;
inline constexpr std::uint16_t C99OC_STACK_STATE = 1014;
inline constexpr std::uint16_t C99OC_TEXT_MESSAGE = 1015;
inline constexpr std::uint16_t C99OC_RFCOMM_CONNECTED = 1016;
inline constexpr std::uint16_t C99OC_RFCOMM_CLOSED = 1017;
inline constexpr std::uint16_t C99OC_UNKNOWN_OPCODE = 1018;
inline constexpr std::uint16_t C99OC_UNKNOWN_HCI_OPCODE = 1019;
inline constexpr std::uint16_t C99OC_INVALID_LENGTH = 1020;
inline constexpr std::uint16_t C99OC_LENGTH_MISMATCH = 1021;
inline constexpr std::uint16_t C99OC_UUID_SUPPORT = 1023;
inline constexpr std::uint16_t C99OC_SDP_SERVICE_FOUND = 1024;
inline constexpr std::uint16_t C99OC_SDP_COMPLETE = 1025;

inline constexpr std::size_t kC99HeaderSize = 4;
// The smallest payload length the program's reader refuses; the driver refuses it too.
inline constexpr std::size_t kC99RefusedLength = 4050;

inline std::uint16_t ReadBe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Cuts the program's byte stream into whole messages, whatever pieces it arrives in: an explicit
// state machine of header, then payload. A header announcing kC99RefusedLength or more payload
// bytes is refused; the stream has nothing to find the next message by, so the caller starts a
// new stream. Single-threaded.
class C99Stream {
 public:
  struct Step {
    std::size_t taken = 0;
    std::optional<std::vector<std::uint8_t>> message;  // a whole message, header included
    std::optional<std::vector<std::uint8_t>> refused;  // the refused header
  };

  // Takes bytes from the front of `bytes` up to the end of the current header or payload.
  Step Take(std::span<const std::uint8_t> bytes);

 private:
  std::vector<std::uint8_t> message_;  // the header and the payload taken so far
  std::size_t payload_length_ = 0;     // valid once the header is whole
};

}  // namespace vornik::driver
