/*
 * Grows one message at a time. Each call takes only the bytes that finish the header or, once the
 * header is whole, the payload, so the caller calls again with the bytes not taken.
 */
#include "driver/c99_wire.h"

#include <algorithm>

namespace vornik::driver {

C99Stream::Step C99Stream::Take(std::span<const std::uint8_t> bytes) {
  Step step;
  const bool in_header = message_.size() < kC99HeaderSize;
  const std::size_t wanted = in_header ? kC99HeaderSize - message_.size()
                                       : kC99HeaderSize + payload_length_ - message_.size();
  step.taken = std::min(wanted, bytes.size());
  message_.insert(message_.end(), bytes.begin(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(step.taken));
  if (in_header && message_.size() == kC99HeaderSize) {
    // Bytes 2 and 3 of the header are the payload length: 00 04 00 0A announces 10 payload bytes,
    // so the next call wants 10 more.
    payload_length_ = ReadBe16(message_.data() + 2);
    if (payload_length_ >= kC99RefusedLength) {
      step.refused = std::move(message_);
      // Emptying message_ puts the next call back at the start of a header.
      message_.clear();
      return step;
    }
  }
  if (message_.size() == kC99HeaderSize + payload_length_ && message_.size() >= kC99HeaderSize) {
    step.message = std::move(message_);
    message_.clear();
    payload_length_ = 0;
  }
  return step;
}

}  // namespace vornik::driver
