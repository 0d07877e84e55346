#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/async_comm.h"
#include "link/c99_handlers.h"
#include "link/c99_sender.h"
#include "link/link_host.h"
#include "link/read_c99.h"
#include "link/text_converter.h"
#include "osspecific/driver_interface.h"
#include "osspecific/os_layer_selector.h"
#include "platform/named_mutex.h"
#include "shell/animated_tray_icons.h"
#include "shell/driver_notifications.h"
#include "shell/image_list.h"
#include "shell/settings_store.h"
#include "shell/shell_parts.h"
#include "shell/shell_services.h"
#include "shell/special_funcs.h"
#include "shell/tray_icon.h"
#include "shell/watch_event.h"
#include "shell/window_messages.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/popup_menu.h"
#include "ui/status_bar.h"
#include "ui/string_grid.h"
#include "ui/tab_sheet.h"
#include "ui/timer.h"

namespace vornik {

// The name of the mutex that only one running program holds.
inline constexpr std::string_view kLockMutexName = "Teglar Vornik";

// The main window and the life of the program: it owns every long-lived object (the channel and
// its reader, the show-event watcher, the OS layer, the tray animation, the other subsystems'
// tables and pages), opens and closes the channel on COM99, answers the system's and its own
// window messages, and ends the program in order. It is hidden most of the time and shown from
// the tray.
//
// User-interface thread only, except where a function says otherwise. The constructor may end
// the process (a second start); check Constructed() before using a window made in a test.
class TForm1 final : public Form, public C99Handlers, public LinkHost {
 private:
  // First, so that the controls below can be made with it.
  ShellServices services_;

 public:
  explicit TForm1(const ShellServices& services);
  ~TForm1() override;

  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Controls, from the top of the window to the bottom. Containers come before what they hold.
  PageControl PageControl1{"PageControl1"};
  TabSheet TSRemote{"TSRemote"};
  TabSheet TSLocal{"TSLocal"};
  TabSheet TSPerformance{"TSPerformance"};
  TabSheet TSSettings{"TSSettings"};
  TabSheet TSInfo{"TSInfo"};
  Panel PanelBottom{"PanelBottom"};
  Button BOK{"BOK"};
  Panel Bevel1{"Bevel1", PanelStyle::kBevel};
  Label LTabSheetHelp{"LTabSheetHelp"};
  StatusBar StatusBar1{"StatusBar1"};

  // The rows of buttons below the tables and below the settings.
  Panel PRemoteButtons{"PRemoteButtons"};
  Panel POwnButtons{"POwnButtons"};
  Panel PSettingsButtons{"PSettingsButtons"};

  StringGrid SGRemoteServices{"SGRemoteServices"};
  Button BDeinstallRemoteService{"BDeinstallRemoteService"};
  Button BRemoteProperties{"BRemoteProperties"};
  StringGrid SGOwnServices{"SGOwnServices"};
  Button BDeinstall{"BDeinstall"};
  Button BInstallOwn{"BInstallOwn"};
  StringGrid SGPerformance{"SGPerformance"};
  CheckBox CBTabSheetHelp{"CBTabSheetHelp"};

  Label Label1{"Label1"};
  Edit EBD_ADDR{"EBD_ADDR"};
  Label Label4{"Label4"};
  Edit ELocalName{"ELocalName"};
  Button BChangeLocalName{"BChangeLocalName"};
  Label Label5{"Label5"};
  Edit EEBMRevision{"EEBMRevision"};
  Label Label8{"Label8"};
  Edit EFirmwareVersion{"EFirmwareVersion"};
  Label LVersion{"LVersion"};
  Label LOnlineService{"LOnlineService"};
  Label LabelServiceURL{"LabelServiceURL"};

  PopupMenu PMIconTray{"PMIconTray"};
  Timer TrayIconTimer{services_.loop, Milliseconds(500)};
  Timer IPTimer{services_.loop, Milliseconds(5000)};

  ImageList ILCoDIcons{kILCoDIcons, 19};
  ImageList ILStates{kILStates, 4};
  ImageList ILPageImages{kILPageImages, 7};
  ImageList ILAppImage{kILAppImage, 1};

  // True once the tables exist (the constructor got past the single-instance check).
  bool Constructed() const { return constructed_; }

  // The channel.
  bool OpenCOM99();
  void CloseCOM99();
  // The orderly end: store the layout, then let the program's service or the application end.
  void TerminateMonitor() override;
  // "Beenden" of the tray menu: asks first.
  void ExitCommand();

  // Private window messages.
  void FormNotifyTray(std::uint32_t mouse_message);
  void FormNotifyShow() { Show(); }
  void FormNotifyC99(C99Buffer message) override;
  void FormNotifyClose() { Close(); }
  void CloseMainWindow() override { Close(); }

  // System messages; each returns true when it was handled here, false for the default handling.
  // WM_ENDSESSION: `ending` is its wParam, `flags` its lParam; its default handling ends the
  // program without storing anything when the session ends, as the system ends its processes.
  bool WmEndSession(bool ending, std::uint32_t flags);
  bool WmPowerBroadcast(std::uint32_t event);
  bool WmDeviceChange(std::uint32_t event, const DeviceBroadcast* header);

  // The driver package's library callbacks, once they have reached the user-interface thread.
  void StopVornik();
  void LibraryCloseChannel();
  void LibraryOpenChannel();
  void LibraryShowTrayIcon();
  void HideMon();
  void LibraryStartDriverService();

  // The Info page.
  void ShowOwnAddress(const BD_ADDR& address);
  void ShowLocalName(std::string text);
  void ShowRevision(std::string text);
  void ShowFirmwareVersion(std::string text);
  // "Übernehmen" of the local name.
  void ApplyLocalName();

  // The settings store.
  void LoadLayout();
  void StoreWinPos();

  // The page help line and the status line.
  void SetHelpText(std::string text) { LTabSheetHelp.SetCaption(std::move(text)); }
  void SetStatusText(std::string text) { StatusBar1.SetSimpleText(std::move(text)); }

  // For the other subsystems.
  EventLoop& Loop() const { return services_.loop; }
  UiServices& Ui() const { return services_.ui; }
  Desktop& GetDesktop() const { return services_.desktop; }
  Registry& GetRegistry() const { return services_.registry; }
  const COSVersion& Os() const { return services_.os_version; }
  OsSpecific* GetOsSpecific() { return os_specific_.GetOsSpecific(); }
  const C99Sender& Sender() const { return sender_; }
  C99Sender& Sender() { return sender_; }
  DriverInterface& Driver() { return driver_; }
  const TextConverter& Converter() const { return converter_; }
  AnimatedTrayIcons& TrayAnimation() { return animated_tray_icons_; }
  ShellParts* Parts() { return parts_.get(); }
  const TSpecialFuncs& SpecialFuncs() const { return special_funcs_; }
  const BD_ADDR& LocalAddress() const { return local_address_; }
  bool RoleSwitchCapable() const { return role_switch_capable_; }
  bool HcrpSupported() const { return hcrp_supported_; }
  bool AllowShutDown() const { return allow_shut_down_; }
  const std::string& VersionText() const { return version_text_; }
  const std::string& ServiceUrl() const { return service_url_; }
  // Local device type: major class, minor class, service class bits.
  std::uint32_t device_major = 1;
  std::uint32_t device_minor = 3;
  std::uint32_t device_services = 16;
  // The notifications on screen; null before the start-up and after the end.
  DriverNotifications* Notifications() { return notifications_.get(); }
  // Whether the channel's reader runs.
  bool ReaderRunning() const { return reader_ != nullptr; }

  // C99Handlers: the Info page's replies and the driver's notifications are handled here, the
  // rest goes to the parts.
  bool IsTestWindowVisible() const override;
  void HandleTestMessage(std::span<const std::uint8_t> message) override;
  void DispatchResponse(std::span<const std::uint8_t> message) override;
  void SetStackActivity(bool active) override;
  void InquiryComplete(std::uint8_t status) override;
  void InquiryResult(std::span<const std::uint8_t> event) override;
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply) override;
  void SetLocalAddress(const BD_ADDR& address) override;
  void LocalNameReply(std::string_view utf8_name) override;
  void RevisionReply(std::string_view text) override;
  void SetRoleSwitchCapable(bool capable) override;
  void SetHcrpSupported() override { hcrp_supported_ = true; }
  void RaisePinRequest(const BD_ADDR& address) override;
  void RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t value) override;
  void ShowDriverMessage(std::uint16_t number, const BD_ADDR& address) override;

 private:
  // A window kept by the settings store; `form` is null while the window does not exist, and the
  // loaded place is kept for the next store.
  struct LayoutSlot {
    std::string_view section;
    Rect defaults;  // left, top, width, height
    Rect kept;
  };

  void BuildForm();
  void BuildInfoPage();
  void SetTexts();
  void ConnectEvents();
  bool LockMon();
  void OnTrayIconTimer();
  void StartUp();
  void ReadSystemPorts();
  void ShowServiceLink();
  void ShowMainWindow();
  void OnCloseQuery(bool& can_close);
  void OnPageChange();
  void OnOk();
  // Posts a task for this window from any thread; it does not run once the window is gone.
  void PostToWindow(std::function<void(TForm1&)> task);
  void Terminate() { services_.loop.Quit(); }
  Form* LayoutWindow(const LayoutSlot& slot);

  std::shared_ptr<TForm1*> alive_;

  std::unique_ptr<NamedMutex> LockMutex;
  bool constructed_ = false;
  std::string version_text_;
  std::string service_url_;
  bool allow_shut_down_ = false;
  bool hcrp_supported_ = false;
  bool role_switch_capable_ = false;
  BD_ADDR local_address_{};
  TSpecialFuncs special_funcs_;
  std::array<LayoutSlot, 6> layout_;
  int tray_add_failures_ = 0;
  std::uint32_t channel_handles_ = 0;

  TrayIcon tray_icon_;
  AnimatedTrayIcons animated_tray_icons_;
  TextConverter converter_;
  OsSpecificSelector os_specific_;
  DriverInterface driver_;
  std::unique_ptr<TAsyncComm> channel_;
  C99Sender sender_{channel_};
  std::unique_ptr<TReadC99> reader_;
  std::unique_ptr<TWatchEvent> watch_event_;
  std::unique_ptr<DriverNotifications> notifications_;
  std::unique_ptr<ShellParts> parts_;
};

}  // namespace vornik
