#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "platform/win_error.h"

namespace vornik {

// Outcome of one transfer, in the terms of overlapped I/O:
// - kOk: `transferred` bytes moved;
// - kAborted: a waiting transfer ended because the port was closed or purged (the pending
//   operation's failure);
// - kTimedOut: a write's total time-out ran out (a pending write that failed);
// - kFailed: the transfer could not be started at all (`error` says why).
enum class IoStatus { kOk, kAborted, kTimedOut, kFailed };

struct IoResult {
  IoStatus status = IoStatus::kFailed;
  std::uint32_t transferred = 0;
  std::uint32_t error = kErrorSuccess;
};

// A serial port of the device namespace: a symbolic link <root>/devices/NAME to a pseudo-terminal
// in raw mode. Opening is exclusive.
//
// Thread rules: Read runs on one thread (the reader) while Write, Purge and Close run on another;
// Close may be called from any thread and ends a waiting Read at once. Close marks the port
// closed and wakes every waiting transfer; the descriptor (and with it the exclusive hold) is
// released at once when no transfer runs, else as soon as the woken transfer has returned, so a
// thread never waits on a descriptor that another thread released. Destroy the object only when
// no other thread is inside one of its calls.
class SerialPort {
 public:
  // Opens `path` for reading and writing; fails with kErrorFileNotFound when it does not exist
  // and kErrorAccessDenied when another process or object holds it open.
  static std::unique_ptr<SerialPort> Open(const std::filesystem::path& path, std::uint32_t* error);

  virtual ~SerialPort() = default;

  // Waits until exactly buffer.size() bytes have arrived (no interval time-out).
  virtual IoResult Read(std::span<std::uint8_t> buffer) = 0;
  // Writes all bytes, waiting at most 2000 ms + 1 ms per byte.
  virtual IoResult Write(std::span<const std::uint8_t> bytes) = 0;
  // Discards both queues and aborts waiting transfers.
  virtual void Purge() = 0;
  // Aborts waiting transfers and releases the port; later calls fail with kAborted.
  virtual void Close() = 0;
};

}  // namespace vornik
