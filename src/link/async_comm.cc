/*
 * Holds the serial port as a shared pointer under a mutex, so the reader thread's ReadData and the
 * user-interface thread's writes and Close each work on their own reference. Failures become
 * message boxes; when the port fails while the channel is still open, they also trigger the host's
 * TerminateMonitor.
 */
#include "link/async_comm.h"

#include <utility>

#include "link/link_host.h"

namespace vornik {

TAsyncComm::TAsyncComm(std::unique_ptr<SerialPort> port, EventLoop& loop, UiServices& ui,
                       LinkHost& host)
    : loop_(loop), ui_(ui), host_(host) {
  SetHandle(std::move(port));
}

TAsyncComm::~TAsyncComm() { Close(); }

void TAsyncComm::SetHandle(std::unique_ptr<SerialPort> port) {
  Close();
  if (!port) return;
  {
    const std::lock_guard lock(port_mutex_);
    port_ = std::move(port);
  }
  Purge();
}

void TAsyncComm::Purge() {
  if (const auto port = Port()) port->Purge();
}

void TAsyncComm::Close() {
  std::shared_ptr<SerialPort> old;
  {
    const std::lock_guard lock(port_mutex_);
    // The port is taken out under the lock but purged and closed outside it, so Close never waits
    // for a transfer, and a waiting read is aborted instead.
    old = std::exchange(port_, nullptr);
  }
  if (!old) return;
  old->Purge();
  old->Close();
}

std::uint32_t TAsyncComm::WriteData(std::span<const std::uint8_t> bytes) {
  if (write_in_use_) return 0;
  // The local reference keeps the port alive for the whole transfer, even if Close runs meanwhile.
  const auto port = Port();
  if (!port) return 0;
  write_in_use_ = true;
  const IoResult result = port->Write(bytes);
  std::uint32_t written = 0;
  switch (result.status) {
    case IoStatus::kOk:
      written = result.transferred;
      break;
    case IoStatus::kAborted:
    case IoStatus::kTimedOut:
      // A write that went pending and then failed, also because the channel closed meanwhile.
      ShowWriteError();
      break;
    case IoStatus::kFailed:
      // A failure after Close is expected, so only a still-open channel reports it and terminates.
      if (IsOpen()) {
        ShowWriteError();
        host_.TerminateMonitor();
      }
      break;
  }
  write_in_use_ = false;
  return written;
}

ChannelRead TAsyncComm::ReadData(std::span<std::uint8_t> buffer) {
  const auto port = Port();
  if (!port) return {};
  const IoResult result = port->Read(buffer);
  switch (result.status) {
    case IoStatus::kOk:
      return {result.transferred, false};
    case IoStatus::kAborted:
    case IoStatus::kTimedOut:
      return {};
    case IoStatus::kFailed:
      break;
  }
  if (!IsOpen()) return {};
  UiServices& ui = ui_;
  LinkHost& host = host_;
  // This runs on the reader thread, so the box and the termination are posted to the loop; the
  // lambda captures the two referenced objects, not this.
  loop_.Post([&ui, &host] {
    ui.MessageBox({.text = "Fehler != ERROR_IO_PENDING", .caption = "Lesefehler"});
    host.TerminateMonitor();
  });
  return {0, true};
}

std::shared_ptr<SerialPort> TAsyncComm::Port() const {
  const std::lock_guard lock(port_mutex_);
  return port_;
}

void TAsyncComm::ShowWriteError() {
  ui_.MessageBox({.text = "Fehler beim Schreiben auf COM", .caption = "FEHLER"});
}

}  // namespace vornik
