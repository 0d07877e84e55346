#include "ownservices/ask_own_service.h"

#include <charconv>
#include <initializer_list>

#include "platform/time_stamp.h"
#include "sdp/uuid.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

// Each service type: its class and the description proposed for it.
struct OwnServiceType {
  std::uint16_t uuid16;
  const char* description;
};
constexpr OwnServiceType kTypes[] = {{0x1101, "Serial Port"}, {0x1102, "LAN Access Using PPP"}};

// The decimal number after the port name's first three characters; 0 when there is none.
unsigned PortNumber(std::string_view port) {
  unsigned number = 0;
  if (port.size() > 3) std::from_chars(port.data() + 3, port.data() + port.size(), number);
  return number;
}

}  // namespace

TFAskOwnService::TFAskOwnService(std::function<std::vector<std::string>()> port_offer,
                                 const LocalClock& clock)
    : Form("FAskOwnService"), port_offer_(std::move(port_offer)), clock_(clock) {
  SetBorderStyle(BorderStyle::kDialog);
  SetPosition(FormPosition::kScreenCenter);
  SetBounds({0, 0, 354, 214});
  SetCaption("Eigener Dienst");
  CBCOM.SetBounds({8, 16, 273, 21});
  CBCOM.SetSpokenName("Schnittstelle");
  LDescription.SetBounds({8, 48, 0, 13});
  LDescription.SetCaption("Beschreibung");
  EDescription.SetBounds({8, 64, 329, 21});
  EDescription.SetMaxLength(50);
  EDescription.SetSpokenName("Beschreibung");
  // Wider than the form's design, so that the desktop's font does not cut the items.
  RGUUID.SetBounds({16, 104, 161, 73});
  RGUUID.SetCaption("Dienst Typ");
  RGUUID.SetItems({"Serial Port", "LAN over PPP"});
  BOK.SetBounds({200, 112, 89, 25});
  BOK.SetCaption("OK");
  BOK.SetDefault(true);
  BOK.SetModalResult(static_cast<int>(MsgResult::kOk));
  BCancel.SetBounds({200, 144, 89, 25});
  BCancel.SetCaption("Abbrechen");
  BCancel.SetCancel(true);
  BCancel.SetModalResult(static_cast<int>(MsgResult::kCancel));
  for (Control* control : std::initializer_list<Control*>{&CBCOM, &LDescription, &EDescription,
                                                          &RGUUID, &BOK, &BCancel}) {
    Add(*control);
  }

  on_show = [this] {
    RGUUID.SetItemIndex(0);
    description_follows_type_ = true;
    CBCOM.SetItems(port_offer_());
    CBCOM.SetItemIndex(0);
    // With every port taken by the system there is nothing to confirm.
    BOK.SetEnabled(CBCOM.ItemIndex() >= 0);
    OnTypeClick();
  };
  RGUUID.on_click = [this] { OnTypeClick(); };
  EDescription.on_change = [this] { description_follows_type_ = false; };
  BOK.on_click = [this] { FillOwnRecord(); };
}

void TFAskOwnService::OnTypeClick() {
  if (!description_follows_type_ || RGUUID.ItemIndex() < 0) return;
  EDescription.SetText(kTypes[RGUUID.ItemIndex()].description);
  // Setting the proposal counts as a change of the text; only the user's own text may stop the
  // description from following the type.
  description_follows_type_ = true;
}

std::string TFAskOwnService::ChosenPort() const {
  const std::string& item = CBCOM.Text();
  return item.substr(0, item.find(' '));
}

void TFAskOwnService::FillOwnRecord() {
  record_.Reset();
  const std::string port = ChosenPort();
  const unsigned number = PortNumber(port);
  if (EDescription.Text().empty()) EDescription.SetText("Slave COM Port");

  const int type = RGUUID.ItemIndex() >= 0 ? RGUUID.ItemIndex() : 0;
  record_.UUID = UuidFrom16(kTypes[type].uuid16);
  record_.BD_ADDR = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  record_.ClassOfDevice = {0, 0, 0};
  record_.PSM = 3;
  record_.SCN = static_cast<std::uint8_t>(number - 1);
  record_.LocalService = true;
  record_.DeviceDesc = "Local Bluetooth Card";
  record_.ProviderName = "Internally made";
  record_.ServiceDescription = "COM for acting as a server";
  // The registry keeps every text as UTF-8, which is what the driver reads; the record holds the
  // program's text, so the tables show it as typed.
  record_.ServiceName = EDescription.Text();
  record_.TimeStamp = TimeStampText(clock_.Now());
  record_.PORTNAME = port;
}

}  // namespace vornik
