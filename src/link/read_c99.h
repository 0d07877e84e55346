#pragma once

#include <array>
#include <cstdint>
#include <stop_token>
#include <thread>

#include "link/c99_framer.h"
#include "platform/event_loop.h"

namespace vornik {

class LinkHost;
class TAsyncComm;

// The reader thread of the channel: reads the C99 stream as header → payload → header …, each
// part with one read of exactly its size, and hands every complete message to the user-interface
// thread with one post (LinkHost::FormNotifyC99). A message buffer that cannot be posted (the
// loop is quitting) is freed with the task that carried it.
//
// Bytes that arrive while the loop is quitting, or a read that the channel's Close aborted, are
// dropped and the same read is issued again. A header that announces MAX_LEN_READ_DATA or more
// bytes, and a read error, end the reading for good: the program's end is carried out on the
// user-interface thread (oversized: the loop is asked to quit and the main window to close; read
// error: see TAsyncComm::ReadData) and the thread waits for its termination.
//
// Lifetime: created on the user-interface thread after the channel got its port; the thread runs
// from construction. Destruction (on the user-interface thread, before the channel's) closes the
// channel first, so that a waiting read returns, then asks the thread to end and waits for it;
// a partly assembled message is freed.
class TReadC99 {
 public:
  TReadC99(TAsyncComm& channel, EventLoop& loop, LinkHost& host);
  ~TReadC99();

  TReadC99(const TReadC99&) = delete;
  TReadC99& operator=(const TReadC99&) = delete;

 private:
  void Execute(std::stop_token stop);
  void Deliver(C99Buffer message);
  void EndProgramOnOversizedHeader();

  TAsyncComm& channel_;
  EventLoop& loop_;
  LinkHost& host_;
  C99Framer framer_;
  std::array<std::uint8_t, 4052> read_buffer_{};
  std::jthread thread_;  // last: starts after every other member exists
};

}  // namespace vornik
