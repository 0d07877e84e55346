#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>

#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"
#include "platform/win_error.h"

namespace vornik {

// The driver's side of a serial port of the device namespace: a pseudo-terminal in raw mode
// whose slave is reachable as the symbolic link `link_path` (<root>/devices/NAME). The program
// opens the link with SerialPort::Open; the driver (the simulator, a test) reads and writes the
// master here.
//
// The object keeps a descriptor of the slave open for its whole life. Linux reports a hang-up
// (EIO, POLLHUP) on the master whenever no slave descriptor is open, which would make every close
// and reopen of the port by the program look like a lost line; with the driver's own slave
// descriptor the master only ever sees bytes. That descriptor is never read, so every byte
// written to the master reaches the program.
//
// The program's open marks the terminal exclusive (TIOCEXCL) and its Close clears the mark. A
// program that dies without closing leaves the mark behind, and since this object keeps the
// terminal alive, unprivileged openers are then refused until the driver makes a new terminal.
//
// Thread rules: one thread may read while another writes; at most one call per direction at a
// time. A call ends early when its stop token is requested. Destruction removes the link (when it
// still points at this terminal) and must not overlap a call.
class PseudoTerminal {
 public:
  // Creates the terminal and creates or replaces the link (and the folders above it). Empty on
  // failure, with `*error` set to a Windows error code.
  static std::unique_ptr<PseudoTerminal> Create(const std::filesystem::path& link_path,
                                                std::uint32_t* error);

  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::filesystem::path& link_path() const { return link_path_; }
  const std::filesystem::path& slave_path() const { return slave_path_; }
  // Non-blocking; for a caller that runs its own poll() loop.
  int master_fd() const { return master_.get(); }

  // Waits for bytes from the program and returns how many were read into `buffer` (at least one),
  // or 0 when stopped.
  std::size_t ReadSome(std::span<std::uint8_t> buffer, std::stop_token stop = {});
  // Waits until `buffer` is full; false when stopped first.
  bool ReadExactly(std::span<std::uint8_t> buffer, std::stop_token stop = {});
  // Waits until every byte went to the program's side (a full input queue waits for the program
  // to read); false when stopped first.
  bool WriteAll(std::span<const std::uint8_t> bytes, std::stop_token stop = {});
  // Discards the bytes waiting in both directions, the program's unread input included, as a
  // serial driver does when the last program closes its port.
  void Purge();

 private:
  PseudoTerminal(UniqueFd master, UniqueFd slave, std::filesystem::path slave_path,
                 std::filesystem::path link_path);

  UniqueFd master_;
  UniqueFd slave_;
  std::filesystem::path slave_path_;
  std::filesystem::path link_path_;
  WakeupFd read_stop_;
  WakeupFd write_stop_;
};

}  // namespace vornik
