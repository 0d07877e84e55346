// How many C99 messages, and how many bytes, the reader thread and the dispatcher take per second
// from a pseudo-terminal: the driver's end writes a batch of messages, the reader cuts and posts
// them, and the user-interface thread routes each to handlers that do nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "link/async_comm.h"
#include "link/c99_dispatcher.h"
#include "link/link_host.h"
#include "link/read_c99.h"
#include "platform/fake_event_loop.h"
#include "platform/pseudo_terminal.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// The main window's part: every message goes through the dispatcher and is counted.
class CountingHost final : public LinkHost {
 public:
  void FormNotifyC99(C99Buffer message) override {
    TlIncomingData(std::move(message), handlers_);
    ++received;
  }
  void TerminateMonitor() override {}
  void CloseMainWindow() override {}

  std::size_t received = 0;

 private:
  C99Handlers handlers_;
};

// `count` messages of `message_bytes` each (header included): HCI Command Status events, which
// the dispatcher routes and drops, or SDP responses for the large ones.
std::vector<std::uint8_t> Batch(std::size_t message_bytes, std::size_t count) {
  const auto payload = static_cast<std::uint16_t>(message_bytes - kC99HeaderSize);
  std::vector<std::uint8_t> message(message_bytes, 0);
  WriteBe16(message.data(), payload > 255 ? C99OC_SDP_SERVICE_FOUND : C99OC_HCI_EVENT);
  WriteBe16(message.data() + 2, payload);
  if (payload > 0) message[4] = 0x0F;
  std::vector<std::uint8_t> batch;
  batch.reserve(message_bytes * count);
  for (std::size_t i = 0; i < count; ++i) batch.insert(batch.end(), message.begin(), message.end());
  return batch;
}

void BM_ReaderAndDispatcher(benchmark::State& state) {
  const auto message_bytes = static_cast<std::size_t>(state.range(0));
  const std::size_t count = std::max<std::size_t>(64, (256 * 1024) / message_bytes);
  const std::vector<std::uint8_t> batch = Batch(message_bytes, count);

  TempRoot root;
  const auto link = DevicePath(root.path(), "COM99");
  std::uint32_t error = 0;
  const auto driver = PseudoTerminal::Create(link, &error);
  auto port = driver ? SerialPort::Open(link, &error) : nullptr;
  if (!port) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  FakeEventLoop loop;
  FakeUiServices ui;
  CountingHost host;
  TAsyncComm channel(std::move(port), loop, ui, host);
  auto reader = std::make_unique<TReadC99>(channel, loop, host);

  for (auto _ : state) {
    host.received = 0;
    std::jthread writer([&](std::stop_token stop) { driver->WriteAll(batch, stop); });
    if (!loop.RunUntil([&] { return host.received == count; })) {
      state.SkipWithError("messages went missing");
      break;
    }
  }
  reader.reset();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch.size()));
}

BENCHMARK(BM_ReaderAndDispatcher)
    ->ArgName("message_bytes")
    ->Arg(4)
    ->Arg(20)
    ->Arg(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
