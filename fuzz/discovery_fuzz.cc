// What the driver says about remote devices, as the discovery subsystem takes it: the bytes are
// a service-found payload for a pending query of the device they name (parsed, put under the
// device in the tree, shown in the details dialog), an Inquiry Result event and a remote name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "discovery/discovery_driver.h"
#include "discovery/environment.h"
#include "discovery/sdp_query_dialog.h"
#include "discovery/search_cycle.h"
#include "discovery/service_details.h"
#include "link/c99_protocol.h"
#include "platform/fake_event_loop.h"
#include "platform/fake_local_clock.h"
#include "sdp/service_found.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

class SilentDriver final : public DiscoveryDriver {
 public:
  void SendInquiry() override {}
  void SendRemoteNameRequest(const BD_ADDR&, std::uint8_t, std::uint8_t) override {}
  void SendSearchFinished() override {}
  void SendSdpRequest(const BD_ADDR&, bool) override {}
};

std::vector<std::uint8_t> Message(std::uint16_t opcode, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> message(kC99HeaderSize);
  WriteBe16(message.data(), opcode);
  WriteBe16(message.data() + 2, static_cast<std::uint16_t>(payload.size()));
  message.insert(message.end(), payload.begin(), payload.end());
  return message;
}

void Run(std::span<const std::uint8_t> data) {
  if (data.size() > MAX_LEN_READ_DATA) return;
  FakeEventLoop loop;
  FakeUiServices ui;
  const TextConverter converter(false, ui);
  const FakeLocalClock clock;
  PageControl pages;
  TEnvironment environment({.loop = loop,
                            .ui = ui,
                            .pages = pages,
                            .device_images = {},
                            .state_images = {},
                            .set_help_text = nullptr,
                            .may_install = nullptr,
                            .auto_install_on_port = nullptr});
  environment.SetShowUnknownServices(true);
  environment.CBSorting.SetItemIndex(1);
  SilentDriver driver;
  TFSDP2 sdp({.loop = loop,
              .ui = ui,
              .converter = converter,
              .clock = clock,
              .main_window_visible = nullptr,
              .add_window = nullptr},
             driver, &environment);
  Timer pause(loop);
  TSearchCycle cycle({.loop = loop,
                      .converter = converter,
                      .pause_timer = pause,
                      .set_status = nullptr,
                      .local_address = nullptr,
                      .role_switch_capable = nullptr,
                      .set_inquiry_duration = nullptr,
                      .store_device_name = nullptr},
                     environment, sdp, driver);
  // The silent driver never ends a query: the name loop asks for names only.
  SearchSettings settings;
  settings.auto_sdp = false;
  cycle.ApplySettings(settings);

  // The device the payload names, found by an inquiry and queried.
  TDeviceInfo found;
  if (const std::optional<BD_ADDR> address = ServiceFoundAddress(data)) found.address = *address;
  environment.AddOrUpdateDevice(found);
  sdp.StartQuery(*environment.FindDevice(found.address), false);
  sdp.DispatchResponse(Message(C99OC_SDP_SERVICE_FOUND, data));
  std::vector<std::uint8_t> complete(12);
  std::copy(found.address.begin(), found.address.end(), complete.begin() + 4);
  sdp.DispatchResponse(Message(C99OC_SDP_COMPLETE, complete));
  for (const auto& service : environment.FindDevice(found.address)->services) {
    const TFServiceDetails details(*service);
  }

  // The same bytes as an Inquiry Result event and as a name.
  cycle.StartInquiry();
  cycle.InquiryResult(data);
  cycle.RemoteNameRequest(RemoteNameReply{
      0, found.address, std::string_view(reinterpret_cast<const char*>(data.data()), data.size())});
  loop.RunUntilIdle();
}

}  // namespace
}  // namespace vornik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vornik::Run(std::span(data, size));
  return 0;
}
