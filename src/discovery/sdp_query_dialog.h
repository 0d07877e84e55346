#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "discovery/device_info.h"
#include "discovery/discovery_driver.h"
#include "link/text_converter.h"
#include "platform/event_loop.h"
#include "platform/local_clock.h"
#include "sdp/service.h"
#include "ui/animate.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/status_bar.h"
#include "ui/timer.h"
#include "ui/ui_services.h"

namespace vornik {

class TEnvironment;

// What a service query needs beyond its driver.
struct SdpQueryServices {
  EventLoop& loop;
  UiServices& ui;
  const TextConverter& converter;
  const LocalClock& clock;
  // Whether the main window is visible: only then does a query show this dialog.
  std::function<bool()> main_window_visible;
  // Gives the dialog a window on the desktop the first time it is shown.
  std::function<void(Form&)> add_window;
};

// "Fremdes Gerät": the SDP client and its progress dialog in one. It asks the driver for the
// services of one device, turns each C99OC_SDP_SERVICE_FOUND into a service and hands the list
// to the device when C99OC_SDP_COMPLETE reports success. Only one query runs at a time. Made once
// at program start; its position is kept under "SDPWin2".
//
// User-interface thread only. The environment, when given, outlives the dialog.
class TFSDP2 final : public Form {
 public:
  TFSDP2(SdpQueryServices services, DiscoveryDriver& driver, TEnvironment* environment);

  Label LStatus{"LStatus"};
  Button BClose{"BClose"};
  StatusBar StatusBar1{"StatusBar1"};
  Animate Animate1{"Animate1", AnimationClip::kFindFolder, 15};
  Timer GPTimer;

  // Sends the request for `device`; false (and nothing sent) while a query is pending. With
  // `with_ui` and the main window visible the dialog shows the query and its outcome.
  bool StartQuery(const TDeviceInfo& device, bool with_ui);
  bool IsBusy() const { return busy_; }
  // The driver's messages 1024 and 1025 (header included); other opcodes are ignored, and so is
  // everything while no query is pending.
  void DispatchResponse(std::span<const std::uint8_t> message);
  // Ends a pending query whose completion never came, as failed with `status`.
  void Abandon(std::uint16_t status);

  const BD_ADDR& QueriedAddress() const { return address_; }
  int Count() const { return count_; }

 private:
  void SDPClient(std::span<const std::uint8_t> payload);
  void QueryComplete(std::uint16_t status);
  void ResetQuery();
  void ShowModeless();

  SdpQueryServices services_;
  DiscoveryDriver& driver_;
  TEnvironment* environment_;
  bool window_added_ = false;

  BD_ADDR address_{};
  ServiceList services_found_;
  bool busy_ = false;
  bool with_ui_ = true;
  int count_ = 0;
};

}  // namespace vornik
