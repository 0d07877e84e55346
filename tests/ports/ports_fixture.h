#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_driver_end.h"
#include "os_layer_fixture.h"
#include "osspecific/driver_interface.h"
#include "osspecific/nt_os_layer.h"
#include "ports/port_seams.h"
#include "ports/remote_install.h"
#include "ports/remote_services_page.h"
#include "shell/special_funcs.h"
#include "ui/button.h"
#include "ui/string_grid.h"

namespace vornik {

constexpr const char* kComList = "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM";
constexpr const char* kLptList = "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT";

class FakeOpenPorts final : public OpenPortQuery {
 public:
  bool IsPortOpen(std::string_view port) const override { return open.contains(std::string(port)); }
  std::set<std::string> open;
};

class FakeDeviceNames final : public DeviceNames {
 public:
  std::string DeviceNameOf(const BD_ADDR& address) const override {
    const auto it = names.find(address);
    return it != names.end() ? it->second : std::string();
  }
  std::map<BD_ADDR, std::string> names;
};

class RecordingApplications final : public ApplicationStarter {
 public:
  struct Start {
    std::string port;
    Uuid uuid;
    bool remote;
    bool operator==(const Start&) const = default;
  };
  bool StartApplication(std::string_view port, const Uuid& uuid, bool remote) override {
    starts.push_back({std::string(port), uuid, remote});
    return true;
  }
  std::vector<Start> starts;
};

// The device tree as far as the install meets it: which ports were cleared, how often it was
// repainted.
class FakeDeviceTree final : public DeviceTree {
 public:
  void ClearPortName(std::string_view port) override { cleared.emplace_back(port); }
  void Repaint() override { ++repaints; }
  std::vector<std::string> cleared;
  int repaints = 0;
};

// One service node of the tree.
class FakeTreeService final : public TreeService {
 public:
  explicit FakeTreeService(ServiceToInstall description) : description(std::move(description)) {}
  ServiceToInstall Describe() const override { return description; }
  std::string PortName() const override { return port; }
  void SetPortName(std::string_view name) override { port = name; }
  void ClearServicePortName() override { port.clear(); }
  ServiceToInstall description;
  std::string port;
};

// A Serial Port service (RFCOMM channel 2) of a named phone.
ServiceToInstall SerialPortService();
// A Hardcopy Cable Replacement service of a printer with its identification service.
ServiceToInstall HcrpService();

// A program on Windows 2000 with the driver's keys, its device-control end, the remote services'
// page on its own grid and buttons, and fakes of the other subsystems. Modal dialogs are played
// by the script of their form's name; a form without a script is cancelled.
class PortsTest : public OsLayerTest {
 protected:
  using Script = std::function<void(Form&)>;

  PortsTest();
  void SetUp() override;

  // Makes the page; tests may change the settings before.
  RemoteServicesPage& Page();
  void PlayModal(const std::string& form_name, Script script) {
    scripts_[form_name] = std::move(script);
  }
  // The C99 messages written so far, and forgets them.
  std::vector<std::vector<std::uint8_t>> TakeWrites() { return std::exchange(writes_, {}); }
  // The spooler's state in the service store.
  ServiceState Spooler();
  // The names of the modal runs so far.
  std::vector<std::string> modal_runs_;

  std::vector<std::string> Rows() const;

  FakeDriver driver_end_{root_.path()};
  DriverInterface driver_{ui_};
  std::unique_ptr<NTSpecific> os_;
  StringGrid grid_{"SGRemoteServices"};
  Button uninstall_{"BDeinstallRemoteService"};
  Button properties_{"BRemoteProperties"};
  FakeOpenPorts open_ports_;
  FakeDeviceNames names_;
  RecordingApplications applications_;
  FakeDeviceTree tree_;
  // None unless a test lists own services before the page is made.
  OwnServiceTable* own_services_ = nullptr;
  TSpecialFuncs special_funcs_;
  bool hcrp_supported_ = true;
  bool role_switch_capable_ = true;
  std::vector<std::vector<std::uint8_t>> writes_;
  std::map<std::string, Script> scripts_;
  std::unique_ptr<RemoteServicesPage> page_;
};

}  // namespace vornik
