/*
 * Runs the reader thread: each pass reads exactly the framer's next part and feeds it to the
 * framer. It then posts a finished message, or the oversized-header shutdown, to the event loop.
 */
#include "link/read_c99.h"

#include <atomic>
#include <span>
#include <utility>

#include "link/async_comm.h"
#include "link/link_host.h"

namespace vornik {
namespace {

void WaitForStop(const std::stop_token& stop) {
  std::atomic_flag stopped;
  // A stop that was already requested runs the callback at once, so the wait cannot miss it.
  std::stop_callback on_stop(stop, [&stopped] {
    stopped.test_and_set();
    stopped.notify_all();
  });
  stopped.wait(false);
}

}  // namespace

TReadC99::TReadC99(TAsyncComm& channel, EventLoop& loop, LinkHost& host)
    : channel_(channel),
      loop_(loop),
      host_(host),
      thread_([this](std::stop_token stop) { Execute(std::move(stop)); }) {}

TReadC99::~TReadC99() {
  channel_.Close();
  thread_.request_stop();
  thread_.join();
}

void TReadC99::Execute(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const auto part = std::span(read_buffer_).first(framer_.NeedToRead());
    const ChannelRead got = channel_.ReadData(part);
    if (got.fatal) break;
    // The framer is not fed here, so the same part is read again from the same state.
    if (got.count != part.size() || stop.stop_requested() || loop_.IsQuitting()) continue;
    C99Framer::Step step = framer_.Take(part);
    if (framer_.Refused()) {
      EndProgramOnOversizedHeader();
      break;
    }
    if (step.message) Deliver(std::move(step.message));
  }
  WaitForStop(stop);
}

void TReadC99::Deliver(C99Buffer message) {
  // The task captures the host, not this, so it never touches the reader.
  LinkHost& host = host_;
  loop_.Post(
      [&host, message = std::move(message)]() mutable { host.FormNotifyC99(std::move(message)); });
}

void TReadC99::EndProgramOnOversizedHeader() {
  EventLoop& loop = loop_;
  LinkHost& host = host_;
  loop_.Post([&loop, &host] {
    loop.Quit();
    host.CloseMainWindow();
  });
}

}  // namespace vornik
