#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/event_loop.h"
#include "platform/serial_port.h"
#include "ui/ui_services.h"

namespace vornik {

class LinkHost;

// Outcome of ReadData.
struct ChannelRead {
  std::uint32_t count = 0;  // bytes read; 0 when the read failed or the channel is closed
  bool fatal = false;       // the read could not even start on an open channel; the error box
                            // and TerminateMonitor are on their way to the user-interface thread
};

// The channel on COM99: one process-wide object that writes and reads the port. It outlives
// closing and takes the next port through SetHandle.
//
// The port stands in for the Windows handle: no port is the invalid handle. The time-outs the
// channel needs (a read waits until all its bytes have arrived; a write waits at most 2000 ms +
// 1 ms per byte) are those of the port itself.
//
// Thread rules: ReadData runs on the reader thread; everything else on the user-interface thread.
// The port is shared between the two so that Close can abort a waiting read without pulling the
// port from under it: the port is released when the last of them lets go. A lock guards only
// taking and swapping that reference, never a transfer.
class TAsyncComm {
 public:
  // `port` may be null (a closed channel). `loop`, `ui` and `host` outlive the channel.
  TAsyncComm(std::unique_ptr<SerialPort> port, EventLoop& loop, UiServices& ui, LinkHost& host);
  ~TAsyncComm();

  TAsyncComm(const TAsyncComm&) = delete;
  TAsyncComm& operator=(const TAsyncComm&) = delete;

  // Closes the current port and, when `port` is not null, takes it and purges it.
  void SetHandle(std::unique_ptr<SerialPort> port);
  // Discards both queues and aborts waiting transfers; nothing when closed.
  void Purge();
  // Marks the channel closed first, then aborts both directions and releases the port.
  void Close();
  bool IsOpen() const { return Port() != nullptr; }

  // Returns the number of bytes written (fewer than asked is returned as it is), or 0 when a
  // write is already running (`WriteInUse`), the channel is closed or the write failed. A failed
  // write shows "Fehler beim Schreiben auf COM"; one that could not even start on an open channel
  // also ends the program through the host's TerminateMonitor.
  std::uint32_t WriteData(std::span<const std::uint8_t> bytes);

  // Reads exactly buffer.size() bytes. Returns 0 when the channel is closed or the read was
  // aborted (the normal way a waiting read ends on Close).
  ChannelRead ReadData(std::span<std::uint8_t> buffer);

  // True while WriteData is working; guards against a write from a message loop that runs inside
  // a write (the error box's, say).
  bool WriteInUse() const { return write_in_use_; }

 private:
  std::shared_ptr<SerialPort> Port() const;
  void ShowWriteError();

  EventLoop& loop_;
  UiServices& ui_;
  LinkHost& host_;
  mutable std::mutex port_mutex_;
  std::shared_ptr<SerialPort> port_;  // guarded by port_mutex_
  bool write_in_use_ = false;
};

}  // namespace vornik
