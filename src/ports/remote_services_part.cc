/*
 * Wraps the remote-services page as the main window's shell part, built only when the window has
 * an OS layer. Seams that are not given fall back to members of the part that report no open port,
 * start nothing and mark nothing in a tree. Device names are read from the window's parts on each
 * refresh. Every shell call forwards to the page and does nothing without one.
 */
#include "ports/remote_services_part.h"

#include "ports/remote_services_page.h"
#include "shell/form1.h"

namespace vornik {
namespace {

// The grid's filler column reaches past any window's right edge.
constexpr int kScreenWidth = 4096;

// Until the program has an active-connections table no port counts as open; until it has a
// device tree and autostart settings there is nothing to mark and nothing to start.
class NoOpenPorts final : public OpenPortQuery {
 public:
  // Every query answers that the port is not open.
  bool IsPortOpen(std::string_view) const override { return false; }
};
class NoApplications final : public ApplicationStarter {
 public:
  // Every start fails.
  bool StartApplication(std::string_view, const Uuid&, bool) override { return false; }
};
class NoDeviceTree final : public DeviceTree {
 public:
  void ClearPortName(std::string_view) override {}
  void Repaint() override {}
};

// Without the window's parts every name is empty, which the table's refresh treats as no name and
// keeps the address.
class MainWindowDeviceNames final : public DeviceNames {
 public:
  explicit MainWindowDeviceNames(TForm1& form) : form_(form) {}
  std::string DeviceNameOf(const BD_ADDR& address) const override {
    return form_.Parts() != nullptr ? form_.Parts()->DeviceName(address) : std::string();
  }

 private:
  TForm1& form_;
};

class RemoteServicesPart final : public ShellParts {
 public:
  // device_names_ is built in the initializer list, before the early return, so it exists even
  // when no page is made.
  RemoteServicesPart(TForm1& form, const RemoteServicesSeams& seams) : device_names_(form) {
    OsSpecific* os = form.GetOsSpecific();
    // Without an OS layer page_ stays null, and every override below then does nothing or answers
    // null or false.
    if (os == nullptr) return;
    page_ = std::make_unique<RemoteServicesPage>(RemoteServicesEnvironment{
        .ui = form.Ui(),
        .loop = form.Loop(),
        .os = *os,
        .driver = form.Driver(),
        .write_c99 = [&form](std::span<const std::uint8_t> message) {
          // The lambda captures the window by reference, so the window must outlive the page and
          // its test dialog.
          form.Sender().TlWrite(message);
        },
        .grid = form.SGRemoteServices,
        .uninstall_button = form.BDeinstallRemoteService,
        .properties_button = form.BRemoteProperties,
        .screen_width = kScreenWidth,
        .open_ports = seams.open_ports != nullptr ? *seams.open_ports : open_ports_,
        .device_names = device_names_,
        .applications = seams.applications != nullptr ? *seams.applications : applications_,
        .tree = seams.tree != nullptr ? *seams.tree : tree_,
        .own_services = seams.own_services,
        .special_funcs = form.SpecialFuncs(),
        .is_9x = form.Os().Is9x(),
        .role_switch_capable = [&form] { return form.RoleSwitchCapable(); },
        .hcrp_supported = [&form] { return form.HcrpSupported(); }});
  }

  Form* LayoutWindow(std::string_view section) override {
    if (!page_) return nullptr;
    // The layout's section names map to the three dialogs; any other name gets null.
    if (section == "TestCon") return &page_->TestCon();
    if (section == "AskRemoteWin") return &page_->AskRemoteService();
    if (section == "ChangeSecuritySettings") return &page_->ChangeSecuritySettings();
    return nullptr;
  }
  void LoadPortRecords() override {
    if (page_) page_->LoadPortRecords();
  }
  void SetSystemPorts(std::string_view ports) override {
    if (page_) page_->Ports().SetSystemPorts(ports);
  }
  void RefreshDeviceNames() override {
    if (page_) page_->RefreshDeviceNames();
  }
  bool IsTestWindowVisible() const override { return page_ && page_->TestCon().Visible(); }
  void HandleTestMessage(std::span<const std::uint8_t> message) override {
    if (page_) page_->TestCon().HandleTestMessage(message);
  }

  RemoteServicesPage* Page() { return page_.get(); }

 private:
  NoOpenPorts open_ports_;
  NoApplications applications_;
  NoDeviceTree tree_;
  MainWindowDeviceNames device_names_;
  // Declared last so the page is destroyed before the members it refers to.
  std::unique_ptr<RemoteServicesPage> page_;
};

}  // namespace

std::unique_ptr<ShellParts> MakeRemoteServicesPart(TForm1& form, const RemoteServicesSeams& seams,
                                                   RemoteServicesPage** page) {
  auto part = std::make_unique<RemoteServicesPart>(form, seams);
  // The pointer stays owned by the part and is valid only while the part lives; it is null without
  // an OS layer.
  if (page != nullptr) *page = part->Page();
  return part;
}

}  // namespace vornik
