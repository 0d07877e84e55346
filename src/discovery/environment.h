#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "discovery/device_connections.h"
#include "discovery/device_info.h"
#include "discovery/remote_ports.h"
#include "discovery/unknown_services_filter.h"
#include "platform/event_loop.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/popup_menu.h"
#include "ui/tab_sheet.h"
#include "ui/timer.h"
#include "ui/tree_view.h"
#include "ui/ui_services.h"

namespace vornik {

class SettingsStore;

// What the environment's page reads of the search cycle, and the page's commands that belong to
// it. User-interface thread only.
class SearchControl {
 public:
  virtual ~SearchControl() = default;
  virtual bool StackActive() const = 0;
  virtual bool InquiryAndNameRequestDone() const = 0;
  virtual bool RoleSwitchCapable() const = 0;
  // "Dienste erfragen": a service query of the device with its dialog, then the search-finished
  // message. The device may be gone when the call returns.
  virtual void QueryServicesByUser(TDeviceInfo& device) = 0;
  // "Geräte suchen": the pause ends now and an inquiry starts.
  virtual void SearchNow() = 0;
};

// What the environment needs of the main window.
struct EnvironmentServices {
  EventLoop& loop;
  UiServices& ui;
  PageControl& pages;
  std::string device_images;  // the class-of-device image list
  std::string state_images;
  std::function<void(std::string)> set_help_text;
  // Whether the user may install ports, asked without a message.
  std::function<bool()> may_install;
  // Whether a double click installs a service even when it is installed already (the special
  // function "AutoInstallOnPort").
  std::function<bool()> auto_install_on_port;
};

// The devices the program knows ("Bluetooth Umgebung"): every device an inquiry reported or a
// connection named, with its name, Class of Device and services, shown as a tree of devices and
// their services on the first page of the main window. It keeps the tree sorted, marks devices
// by connection state, drops devices that several inquiries in a row missed, and offers the
// page's commands. Other parts reach devices by address.
//
// User-interface thread only. No operation waits for messages, so none sees the list change
// under its own iteration; commands that open dialogs or start queries look devices up again
// afterwards.
class TEnvironment final : public DeviceConnectionMarks,
                           public ServicePortMarks,
                           public UnknownServicesFilter {
 public:
  explicit TEnvironment(EnvironmentServices services);
  ~TEnvironment() override;
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

  // The neighbours, each replaceable once they exist; none: nothing installed, nobody connected,
  // no search cycle.
  void SetRemotePorts(RemotePorts* ports) { ports_ = ports != nullptr ? ports : &no_ports_; }
  void SetConnections(DeviceConnections* connections) {
    connections_ = connections != nullptr ? connections : &no_connections_;
  }
  void SetSearch(SearchControl* search) { search_ = search; }

  // The page's controls.
  TabSheet TSEnvironment{"TSEnvironment"};
  TreeView TVDevices{"TVDevices"};
  Panel PButtons{"PButtons"};
  Label LSorting{"LSorting"};
  Button BQueryServices{"BQueryServices"};
  Button BInstall{"BInstall"};
  Button BSearch{"BSearch"};
  ComboBox CBSorting{"CBSorting"};
  PopupMenu PMDevices{"PMDevices"};
  // Every 200 ms while some device's state image blinks; stopped otherwise.
  Timer BlinkTimer;

  // The sorting in the settings: section "MainWin", value "SortingType".
  void LoadSorting(SettingsStore& store);
  void SaveSorting(SettingsStore& store) const;

  // DeviceConnectionMarks.
  void AddOrUpdateDevice(const TDeviceInfo& found) override;
  void SetConnectionState(const BD_ADDR& address, std::uint32_t state) override;
  void ClearConnectionState(const BD_ADDR& address) override;
  void ClearStaleConnectionStates(std::span<const BD_ADDR> connected) override;
  std::string DeviceNameOf(const BD_ADDR& address) const override;

  // ServicePortMarks.
  void ClearPortName(std::string_view port) override;
  void MarkServicePort(const BD_ADDR& address, const SDPRecord& record,
                       std::string_view port) override;

  // After a successful inquiry that reported devices: every device without a connection counts
  // one more miss; one that reaches NonFoundLimit misses is dropped.
  void AgeDevices();
  // Ignored for an empty name or an unknown address; keeps at most kMaxDeviceName characters.
  void SetDeviceName(const BD_ADDR& address, std::string_view name);
  // The device's services become `services`; for an unknown address they are freed.
  void SetDeviceServices(const BD_ADDR& address, ServiceList services);
  TDeviceInfo* FindDevice(const BD_ADDR& address) const;
  // None for an index below 0 or not below the count.
  TDeviceInfo* DeviceAt(int index) const;
  int DeviceCount() const { return static_cast<int>(devices_.size()); }

  void SetShowUnknownServices(bool show) override;
  bool ShowUnknownServices() const { return show_unknown_services_; }
  // 0: devices are never dropped.
  int NonFoundLimit = 1;

  // Action codes of the search cycle and the service queries: 0 and 3 enable the search button,
  // 1 disables search and query while a search runs, 2 disables them, 4 disables them unless
  // the controller can switch roles, 5 enables the query button when a node is selected.
  void DisEnableSearchButons(int action);
  void UpdateButtons();
  // Sorts the tree by the chosen sorting ("keine": as added).
  void ResortTree();
  // Shows each device and service in bold when it is installed.
  void Repaint();

  // The device or service of a tree node; none for other nodes.
  static TDeviceInfo* DeviceOf(TreeNode* node);
  static TService* ServiceOf(TreeNode* node);

 private:
  struct AddressHash {
    std::size_t operator()(const BD_ADDR& address) const;
  };

  void BuildPage();
  void BuildMenu();
  void AddServiceNodes(TDeviceInfo& device);
  void RefreshServiceNodes(TDeviceInfo& device);
  void ShowBold(TDeviceInfo& device);
  void SetStateImage(TDeviceInfo& device, int image);
  void RequestResort();
  void OnBlink();
  void OnDoubleClick();
  // The device a menu item was built for, if it is still in the list, and one of its services.
  TService* ServiceStillOf(const BD_ADDR& address, const TService* service) const;
  void QueryServices(const BD_ADDR& address);
  void InvalidateName(TDeviceInfo& device);
  void InvalidateAllNames();
  void ShowDeviceDetails(const BD_ADDR& address);
  void ShowServiceDetails(const BD_ADDR& address, const TService* service);
  void Install(const BD_ADDR& address, const TService* service, bool install);
  void InstallOrUninstallSelected();
  void RemoveDeviceAt(std::size_t index);

  EnvironmentServices services_;
  NoRemotePorts no_ports_;
  NoDeviceConnections no_connections_;
  RemotePorts* ports_ = &no_ports_;
  DeviceConnections* connections_ = &no_connections_;
  SearchControl* search_ = nullptr;

  std::vector<std::unique_ptr<TDeviceInfo>> devices_;
  std::unordered_map<BD_ADDR, TDeviceInfo*, AddressHash> index_;
  bool show_unknown_services_ = false;
  std::shared_ptr<bool> resort_pending_ = std::make_shared<bool>(false);
};

// The tree text of a device: "name (address)", or the address text alone while the name is not
// known; a name longer than 234 characters shows its first 230 and "...".
std::string DeviceNodeText(const TDeviceInfo& device);

// The order of two node texts when sorting by name: texts that start like an address ("hex-hex")
// sort after names.
int CompareNodeTexts(const std::string& first, const std::string& second);

}  // namespace vornik
