#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/c99_protocol.h"

namespace vornik {

// Cuts the C99 byte stream into messages: a 4-byte header, then exactly the payload it
// announces, then the next header. The reader feeds it whole parts (it asks the port for exactly
// NeedToRead() bytes); any other split of the stream gives the same messages.
//
// A header that announces MAX_LEN_READ_DATA or more payload bytes is refused: no buffer is
// allocated and the framer takes nothing more. The stream has no markers to find the next
// message by, so only a new start of the channel resynchronises it.
//
// Not thread-safe; one owner (the reader thread).
class C99Framer {
 public:
  struct Step {
    std::size_t taken = 0;  // bytes taken from the front of the input
    C99Buffer message;      // set when this step completed a message
  };

  // Bytes that the current part (header or payload) still lacks; 0 once refused.
  std::size_t NeedToRead() const;
  bool ExpectHeader() const { return expect_header_; }
  bool Refused() const { return refused_; }

  // Takes the first min(bytes.size(), NeedToRead()) bytes.
  Step Take(std::span<const std::uint8_t> bytes);

 private:
  C99Buffer Deliver();

  bool expect_header_ = true;
  bool refused_ = false;
  std::array<std::uint8_t, kC99HeaderSize> header_{};
  std::uint16_t length_ = 0;  // payload length of the message being assembled
  std::size_t got_ = 0;       // bytes of the current part already taken
  C99Buffer message_;
};

}  // namespace vornik
