#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace vornik {

enum class FdIoStatus {
  kOk,        // every byte moved
  kStopped,   // the stop descriptor became readable
  kTimedOut,  // the deadline passed
  kClosed,    // the peer closed (end of file, hang-up)
  kError,     // the descriptor failed; errno tells why
};

using FdDeadline = std::optional<std::chrono::steady_clock::time_point>;

// Blocking transfers of exactly the given bytes on a stream descriptor, built on poll() so that
// they can be ended from another thread (through `stop_fd`, or -1 for none) and bounded by a
// deadline (none: wait for ever). Only a non-blocking descriptor can be stopped in the middle of a
// write; a blocking one works but waits inside write().
// Writes to a socket never raise SIGPIPE.
FdIoStatus ReadExactly(int fd, std::span<std::uint8_t> buffer, int stop_fd, FdDeadline deadline);
FdIoStatus WriteAll(int fd, std::span<const std::uint8_t> bytes, int stop_fd, FdDeadline deadline);

// Waits until `fd` is readable (some bytes, end of file or an error), then reads what is there,
// at most buffer.size() bytes. kOk with `*got` > 0, or the reason it did not.
FdIoStatus ReadSome(int fd, std::span<std::uint8_t> buffer, int stop_fd, FdDeadline deadline,
                    std::size_t* got);

}  // namespace vornik
