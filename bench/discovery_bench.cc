// One inquiry that reports N new devices (in events of at most 255 responses, as the HCI sends
// them), then the name loop with a name for each device, into a tree sorted by name; for N =
// 1,000 and 10,000, so that the growth shows. Goal: under 50 ms for 1,000 devices in a release
// build, and no quadratic growth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "discovery/discovery_driver.h"
#include "discovery/environment.h"
#include "discovery/sdp_query_dialog.h"
#include "discovery/search_cycle.h"
#include "platform/fake_event_loop.h"
#include "platform/fake_local_clock.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// Remembers the device of the last name request, which the benchmark then answers.
class NameAskingDriver final : public DiscoveryDriver {
 public:
  void SendInquiry() override {}
  void SendRemoteNameRequest(const BD_ADDR& address, std::uint8_t, std::uint8_t) override {
    asked = address;
    pending = true;
  }
  void SendSearchFinished() override { pending = false; }
  void SendSdpRequest(const BD_ADDR&, bool) override {}

  BD_ADDR asked{};
  bool pending = false;
};

BD_ADDR AddressOf(int index) {
  return {static_cast<std::uint8_t>(index),
          static_cast<std::uint8_t>(index >> 8),
          static_cast<std::uint8_t>(index >> 16),
          0x3A,
          0x0A,
          0x00};
}

// The Inquiry Result events of devices first .. first + count - 1.
std::vector<std::vector<std::uint8_t>> InquiryEvents(int count) {
  std::vector<std::vector<std::uint8_t>> events;
  for (int first = 0; first < count; first += 255) {
    const int in_event = std::min(255, count - first);
    std::vector<std::uint8_t> event = {0x02, 0, static_cast<std::uint8_t>(in_event)};
    for (int i = first; i < first + in_event; ++i) {
      const BD_ADDR address = AddressOf(i);
      event.insert(event.end(), address.begin(), address.end());
      const std::uint8_t rest[] = {1, 0, 0, 0x0C, 0x01, 0x12, 0x00, 0x00};
      event.insert(event.end(), std::begin(rest), std::end(rest));
    }
    events.push_back(std::move(event));
  }
  return events;
}

void BM_InquiryAndNames(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<std::vector<std::uint8_t>> events = InquiryEvents(count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Device " + std::to_string((i * 7919) % count));
  for (auto _ : state) {
    state.PauseTiming();
    FakeEventLoop loop;
    FakeUiServices ui;
    const TextConverter converter(false, ui);
    const FakeLocalClock clock;
    PageControl pages;
    auto environment =
        std::make_unique<TEnvironment>(EnvironmentServices{.loop = loop,
                                                           .ui = ui,
                                                           .pages = pages,
                                                           .device_images = {},
                                                           .state_images = {},
                                                           .set_help_text = nullptr,
                                                           .may_install = nullptr,
                                                           .auto_install_on_port = nullptr});
    environment->CBSorting.SetItemIndex(1);
    NameAskingDriver driver;
    TFSDP2 sdp({.loop = loop,
                .ui = ui,
                .converter = converter,
                .clock = clock,
                .main_window_visible = nullptr,
                .add_window = nullptr},
               driver, environment.get());
    Timer pause(loop);
    TSearchCycle cycle({.loop = loop,
                        .converter = converter,
                        .pause_timer = pause,
                        .set_status = nullptr,
                        .local_address = nullptr,
                        .role_switch_capable = nullptr,
                        .set_inquiry_duration = nullptr,
                        .store_device_name = nullptr},
                       *environment, sdp, driver);
    SearchSettings settings;
    settings.auto_sdp = false;
    cycle.ApplySettings(settings);
    state.ResumeTiming();

    cycle.StartInquiry();
    for (const auto& event : events) cycle.InquiryResult(event);
    loop.RunUntilIdle();  // the tree is sorted once the batch has been handled
    cycle.InquiryComplete(0);
    int answered = 0;
    while (driver.pending) {
      cycle.RemoteNameRequest(RemoteNameReply{0, driver.asked, names[answered++ % count]});
    }
    loop.RunUntilIdle();

    state.PauseTiming();
    if (environment->DeviceCount() != count || answered != count)
      state.SkipWithError("devices lost");
    environment.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_InquiryAndNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
