/*
 * Assembles C99 messages from byte parts. Take fills the header, then allocates a buffer for the
 * header plus the announced payload and fills it. Deliver hands the message out and resets the
 * framer for the next header.
 */
#include "link/c99_framer.h"

#include <algorithm>

namespace vornik {

std::size_t C99Framer::NeedToRead() const {
  if (refused_) return 0;
  // For example, after a header announcing 10 bytes of which 3 have arrived, 7 remain.
  return (expect_header_ ? kC99HeaderSize : length_) - got_;
}

C99Framer::Step C99Framer::Take(std::span<const std::uint8_t> bytes) {
  Step step;
  step.taken = std::min(bytes.size(), NeedToRead());
  const auto part = bytes.first(step.taken);
  if (expect_header_) {
    std::copy(part.begin(), part.end(), header_.begin() + got_);
    got_ += part.size();
    if (got_ < kC99HeaderSize) return step;
    got_ = 0;
    expect_header_ = false;
    length_ = ReadC99Header(header_.data()).length;
    // Refusal is permanent: nothing clears refused_, so NeedToRead stays 0 for this framer.
    if (length_ >= MAX_LEN_READ_DATA) {
      refused_ = true;
      return step;
    }
    message_ = std::make_unique_for_overwrite<std::uint8_t[]>(kC99HeaderSize + length_);
    std::copy(header_.begin(), header_.end(), message_.get());
    // An empty payload completes its message with the header itself.
    if (length_ == 0) step.message = Deliver();
    return step;
  }
  std::copy(part.begin(), part.end(), message_.get() + kC99HeaderSize + got_);
  got_ += part.size();
  if (got_ == length_) step.message = Deliver();
  return step;
}

C99Buffer C99Framer::Deliver() {
  expect_header_ = true;
  got_ = 0;
  return std::move(message_);
}

}  // namespace vornik
