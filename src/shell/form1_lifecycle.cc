// The life of the main window: start-up, the channel on COM99, the ways the program ends, and the
// messages of the system, the tray and the driver package's library.

#include <utility>

#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "shell/form1.h"

namespace vornik {
namespace {

constexpr int kOpenAttempts = 20;
constexpr Milliseconds kOpenRetryPause(500);
// Without a notification area on the desktop the add never succeeds; after this many tries the
// program starts anyway and shows its window, so that it is never out of reach.
constexpr int kTrayAddAttempts = 20;

constexpr std::uint16_t kHciReadBdAddr = 0x1009;
constexpr std::uint16_t kHciReadLocalName = 0x0C14;
constexpr std::uint16_t kHciReadRevisionInformation = 0xFC0F;
constexpr std::uint16_t kHciReadLocalSupportedFeatures = 0x1003;

// The driver fills at most this many bytes and its NUL into the 4096 bytes it is given.
constexpr std::uint32_t kSystemPortsSize = 4095;

}  // namespace

// Start-up ------------------------------------------------------------------------------------

void TForm1::OnTrayIconTimer() {
  TrayIconTimer.SetEnabled(false);
  const bool added = tray_icon_.SetIcon({TrayIconSet::kIdle, 0}, TrayOperation::kAdd);
  if (tray_retried_in_background_) {
    // The start-up has run already; only the icon is still missing.
    if (!added) TrayIconTimer.SetEnabled(true);
    return;
  }
  if (added) {
    StartUp();
    return;
  }
  if (++tray_add_failures_ < kTrayAddAttempts) {
    TrayIconTimer.SetEnabled(true);
    return;
  }
  // The add goes on in the background, so that a tray host that starts later still gets the
  // icon; the window is in reach meanwhile.
  tray_retried_in_background_ = true;
  TrayIconTimer.SetEnabled(true);
  StartUp();
  ShowMainWindow();
}

void TForm1::StartUp() {
  // The driver's notifications, and no adapter known yet.
  notifications_ = std::make_unique<DriverNotifications>(services_.loop, services_.ui,
                                                          services_.desktop);
  role_switch_capable_ = false;
  local_address_ = {};
  parts_->InitSearchState();
  // The stored places, column widths and settings.
  LoadLayout();
  // The first page, and the overlays of the device images.
  PageControl1.SetActivePageIndex(0);
  ILCoDIcons.Overlay(0, 0);
  ILCoDIcons.Overlay(16, 1);
  // The link to the online service, where the system names one.
  ShowServiceLink();
  // The channel to the driver, tried a few times while the driver starts.
  for (int attempt = 0; attempt < kOpenAttempts && !services_.loop.IsQuitting(); ++attempt) {
    if (OpenCOM99()) break;
    services_.loop.Sleep(kOpenRetryPause);
    services_.loop.ProcessMessages();
  }
  // The port records, the system's own ports and the pairings.
  parts_->LoadPortRecords();
  ReadSystemPorts();
  parts_->RefreshPairedDevices();
}

void TForm1::ShowServiceLink() {
  OsSpecific* os = GetOsSpecific();
  service_url_ = os != nullptr ? os->GetServiceURL() : std::string();
  if (!service_url_.empty()) {
    LabelServiceURL.SetCaption(service_url_);
  } else {
    LOnlineService.Hide();
    LabelServiceURL.Hide();
  }
}

void TForm1::ReadSystemPorts() {
  OsSpecific* os = GetOsSpecific();
  std::string ports;
  if (os != nullptr && os->GetSystemPorts(driver_, kSystemPortsSize, &ports)) {
    parts_->SetSystemPorts(ports);
    return;
  }
  services_.ui.MessageBox({.text = Ansi("Fehler bei DeviceIoControl (für GET_PORT_LIST) setzen"),
                           .caption = "FEHLER"});
}

// The channel ----------------------------------------------------------------------------------

bool TForm1::OpenCOM99() {
  // An open channel stays as it is.
  if (channel_ && channel_->IsOpen()) return true;
  OsSpecific* os = GetOsSpecific();

  // The port, starting the driver where it does not answer.
  std::uint32_t error = 0;
  std::unique_ptr<SerialPort> port =
      SerialPort::Open(DevicePath(services_.root, kChannelDevice), &error);
  if (!port && os != nullptr) port = os->StartDriverAndReopen(kChannelDevice);
  if (!port) return false;

  // The handle to the driver.
  if (os != nullptr) os->RegisterHandle(++channel_handles_);
  std::optional<DeviceControlClient> driver =
      os != nullptr ? os->OpenDriver(port.get(), kChannelDevice) : std::nullopt;
  if (!driver) {
    services_.ui.MessageBox(
        {.text = Ansi("Die Schnittstelle zu Ihrer Karte konnte nicht geöffnet werden.\n"
                      "Möglicherweise greift eine andere Software auf den COM Port Ihrer\n"
                      "Karte zu."),
         .caption = "Bluetooth Karte nicht gefunden",
         .icon = MsgIcon::kError});
    port->Close();
    services_.desktop.ExitProcess(0);
    return false;
  }
  driver_.Open(std::move(*driver));

  // Without the driver's set-up the program cannot work. The port is let go first, so that
  // the driver is not left with a port marked as in use.
  if (!driver_.StartSetup()) {
    port->Close();
    services_.desktop.ExitProcess(0);
    return false;
  }

  // The firmware version and the security settings.
  if (std::optional<std::string> firmware = driver_.ReadFirmwareVersion()) {
    ShowFirmwareVersion(std::move(*firmware));
  }
  parts_->ReadSecurity();

  // The channel and its reader. A reader left from a channel that failed on its own goes before the channel takes
  // the new port: its end closes the channel.
  reader_.reset();
  if (channel_) {
    channel_->SetHandle(std::move(port));
  } else {
    channel_ = std::make_unique<TAsyncComm>(std::move(port), services_.loop, services_.ui, *this);
  }
  reader_ = std::make_unique<TReadC99>(*channel_, services_.loop, *this);

  // The show event of a second start.
  if (!watch_event_) {
    watch_event_ = TWatchEvent::Start(services_.root, [this] {
      PostToWindow([](TForm1& form) { form.FormNotifyShow(); });
    });
  }

  // What the adapter is, and the stack's start.
  sender_.SendHciCommand(kHciReadBdAddr);
  sender_.SendHciCommand(kHciReadLocalName);
  sender_.SendHciCommand(kHciReadRevisionInformation);
  sender_.SendHciCommand(kHciReadLocalSupportedFeatures);
  sender_.SendQueryHcrp();
  sender_.SendStartup();
  for (int i = 0; i < 20; ++i) {
    services_.loop.Sleep(Milliseconds(1));
    services_.loop.ProcessMessages();
  }
  sender_.SendSearchFinished();

  // The subsystems' periodic updates.
  parts_->StartUpdates();
  return true;
}

void TForm1::CloseCOM99() {
  if (parts_) parts_->StopUpdates();
  if (channel_) channel_->Close();
  reader_.reset();
  if (driver_.IsOpen()) {
    if (OsSpecific* os = GetOsSpecific()) os->CloseDriver(driver_);
    driver_.Close();
  }
}

// Ends ------------------------------------------------------------------------------------------

void TForm1::TerminateMonitor() {
  StoreWinPos();
  if (services_.os_version.IsNT4() || services_.os_version.IsNT5()) {
    // The program's own service ends the program through the library's StopVornik.
    OsSpecific* os = GetOsSpecific();
    if (os != nullptr && os->IsProgramServiceRunning() && os->StopProgramService()) return;
  }
  Terminate();
}

void TForm1::ExitCommand() {
  const MsgResult answer = services_.ui.MessageBox(
      {.text = Ansi("Wenn Sie den Vornik beenden, können Sie\nkeine Geräte mehr suchen!\n\n"
                    "Sind Sie sicher, daß Sie den Vornik\nbeenden wollen?"),
       .caption = "Vornik beenden",
       .buttons = MsgButtons::kYesNo,
       .icon = MsgIcon::kQuestion,
       .default_button = 2});
  if (answer != MsgResult::kYes) return;
  allow_shut_down_ = true;
  TerminateMonitor();
}

// Messages --------------------------------------------------------------------------------------

void TForm1::FormNotifyTray(std::uint32_t mouse_message) {
  switch (mouse_message) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      ShowMainWindow();
      break;
    case WM_RBUTTONUP:
      if (const std::optional<ScreenPoint> cursor = services_.desktop.CursorPos()) {
        services_.desktop.SetForegroundWindow(*this);
        PMIconTray.Popup(cursor->x, cursor->y);
      } else {
        ShowMainWindow();
      }
      break;
    default:
      break;
  }
}

bool TForm1::WmEndSession(bool ending, std::uint32_t flags) {
  if (services_.os_version.IsNT5() && ending) {
    if (flags == 0) {
      TerminateMonitor();
      return true;
    }
    if ((flags & ENDSESSION_LOGOFF) != 0) {
      HideMon();
      return true;
    }
  }
  // The default handling: the session ends, and the program with it, without storing anything.
  if (ending) Terminate();
  return false;
}

bool TForm1::WmPowerBroadcast(std::uint32_t event) {
  if (services_.os_version.IsNT5()) return true;
  if (event != PBT_APMQUERYSUSPEND && event != PBT_APMSUSPEND) return false;
  CloseCOM99();
  TerminateMonitor();
  return false;
}

bool TForm1::WmDeviceChange(std::uint32_t event, const DeviceBroadcast* header) {
  if (services_.os_version.IsNT5()) return false;
  if (event != DBT_DEVICEQUERYREMOVE && event != DBT_DEVICEREMOVECOMPLETE) return false;
  if (header == nullptr || header->device_type != DBT_DEVTYP_PORT ||
      header->port_name != kChannelDevice) {
    return false;
  }
  allow_shut_down_ = true;
  PostToWindow([](TForm1& form) { form.FormNotifyClose(); });
  Terminate();
  return true;
}

// The library's callbacks -----------------------------------------------------------------------

void TForm1::StopVornik() {
  allow_shut_down_ = true;
  StoreWinPos();
  Terminate();
}

void TForm1::LibraryCloseChannel() {
  if (reader_) {
    if (OsSpecific* os = GetOsSpecific()) os->RestartSpoolerInBackground();
  }
  CloseCOM99();
}

void TForm1::LibraryOpenChannel() {
  OpenCOM99();
  parts_->ResetSearchState();
}

void TForm1::LibraryShowTrayIcon() {
  if (tray_icon_.SetIcon({TrayIconSet::kIdle, 0}, TrayOperation::kAdd)) StopBackgroundTrayRetry();
}

void TForm1::HideMon() {
  // The library wants no icon now: a retry in the background must not bring it back.
  StopBackgroundTrayRetry();
  tray_icon_.SetIcon({TrayIconSet::kIdle, 0}, TrayOperation::kDelete);
  Hide();
}

void TForm1::StopBackgroundTrayRetry() {
  if (tray_retried_in_background_) TrayIconTimer.SetEnabled(false);
}

void TForm1::LibraryStartDriverService() {
  if (OsSpecific* os = GetOsSpecific()) os->StartDriverAndReopen("");
}

}  // namespace vornik
