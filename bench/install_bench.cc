// The time from the user's OK in the dialog "Fremden Dienst installieren" to the new row of the
// table "Fremde Dienste", with 60 port records already installed: the record stored, the row
// added, the driver asked to re-read its records. The connection test that follows is the user's
// and is switched off; the fake event loop makes the spooler's waits cost nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "osspecific/driver_interface.h"
#include "osspecific/fake_driver_end.h"
#include "osspecific/nt_os_layer.h"
#include "platform/fake_event_loop.h"
#include "platform/registry.h"
#include "platform/service_state_store.h"
#include "platform/temp_root.h"
#include "ports/remote_services_page.h"
#include "shell/special_funcs.h"
#include "ui/button.h"
#include "ui/fake_ui_services.h"
#include "ui/string_grid.h"

namespace vornik {
namespace {

// The table shows one row more than it holds records. So the constructor expects 61, and the
// benchmark reports RowCount() - 1.
constexpr int kInstalledRecords = 60;

// Every port is reported closed.
class NoOpenPorts final : public OpenPortQuery {
 public:
  bool IsPortOpen(std::string_view) const override { return false; }
};
// Every device name is empty.
class NoNames final : public DeviceNames {
 public:
  std::string DeviceNameOf(const BD_ADDR&) const override { return {}; }
};
// Every start fails, so nothing is launched after an install.
class NoApplications final : public ApplicationStarter {
 public:
  bool StartApplication(std::string_view, const Uuid&, bool) override { return false; }
};
// The tree's calls do nothing, so no tree work is timed.
class NoTree final : public DeviceTree {
 public:
  void ClearPortName(std::string_view) override {}
  void UpdateButtons() override {}
  void Repaint() override {}
};
// The tree entry being installed. Describe always gives the same service; `port` receives the name
// the install assigns, and the benchmark checks it afterwards.
class Service final : public TreeService {
 public:
  ServiceToInstall Describe() const override {
    ServiceToInstall service;
    service.address = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
    service.device_name = "Nokia 6310";
    service.record_type = 1;
    service.psm = 3;
    service.scn = 2;
    service.uuid = UuidFrom16(0x1101);
    service.service_name = "Serial Port";
    return service;
  }
  std::string PortName() const override { return port; }
  void SetPortName(std::string_view name) override { port = name; }
  void ClearServicePortName() override { port.clear(); }
  std::string port;
};

// A program on Windows 2000 with its driver's keys and 60 records on LPT1 … LPT60.
struct Program {
  // Builds the driver's registry keys, a running Spooler, the open driver device and the 60
  // records before the page loads, so that LoadPortRecords sees them all.
  Program() {
    RegKey key;
    key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE,
               "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\98");
    key.WriteString("PORTNAME", "COM99");
    key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE,
               "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT");
    key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
    services.Install("Spooler", ServiceState::kRunning);
    driver.Open(OpenDriverDevice(root.path(), kChannelDevice));
    for (int number = 1; number <= kInstalledRecords; ++number) {
      TvCOMInfo record;
      record.PORTNAME = "LPT" + std::to_string(number);
      record.ServiceName = "Drucker";
      // These go through the same OS layer as the timed install. Named LPT1…LPT60, they cannot
      // take the COM5 the dialog picks.
      os.InstallService(record, true);
    }
    page.LoadPortRecords();
    // Any message box or wrong row count aborts the run, because either means the setup did not
    // reach the state being measured.
    if (page.Table().RowCount() != kInstalledRecords + 1 || !ui.boxes.empty()) std::abort();
    // Plays the user in the modal dialog: select item 3 of CBCOM, press OK, end the modal loop and
    // return its result. This lets InstallFromTree run unattended.
    ui.on_modal = [this](Form& form) {
      form.BeginModal();
      page.AskRemoteService().CBCOM.SelectByUser(3);  // COM5
      page.AskRemoteService().BOK.Click();
      form.TryEndModal();
      return form.ModalResult();
    };
  }

  // Members are built in declaration order. root comes first because the registry, service store
  // and driver end take its path; os and page need everything declared above them.
  TempRoot root;
  Registry registry{root.path()};
  ServiceStateStore services{root.path()};
  FakeEventLoop loop;
  FakeUiServices ui;
  FakeDriver driver_end{root.path()};
  DriverInterface driver{ui};
  // is_nt5 selects the Windows 2000 behaviour the program is described as running.
  NTSpecific os{{registry, ui, loop, services, root.path(), nullptr}, {.is_nt5 = true}};
  StringGrid grid;
  Button uninstall;
  Button properties;
  NoOpenPorts open_ports;
  NoNames names;
  NoApplications applications;
  NoTree tree;
  // SkipTestConnection leaves the connection test out of the timing.
  TSpecialFuncs special_funcs{.AutoInstallOnPort = {}, .SkipTestConnection = true};
  RemoteServicesPage page{{.ui = ui,
                           .loop = loop,
                           .os = os,
                           .driver = driver,
                           .write_c99 = [](std::span<const std::uint8_t>) {},
                           .grid = grid,
                           .uninstall_button = uninstall,
                           .properties_button = properties,
                           .screen_width = 1024,
                           .open_ports = open_ports,
                           .device_names = names,
                           .applications = applications,
                           .tree = tree,
                           .own_services = nullptr,
                           .special_funcs = special_funcs,
                           .is_9x = false,
                           .role_switch_capable = [] { return true; },
                           .hcrp_supported = [] { return true; }}};
};

// Each iteration times one install. Untimed, it then checks that COM5 was assigned, uninstalls
// COM5 and removes its row, so every install starts from the same 60 records.
void BM_InstallFromOkToRow(benchmark::State& state) {
  Program program;
  int rows = 0;
  for (auto _ : state) {
    // A fresh Service each time, so `port` starts out empty.
    Service service;
    program.page.Install().InstallFromTree(service);
    state.PauseTiming();
    if (service.port != "COM5") state.SkipWithError("the install did not happen");
    rows = program.page.Table().RowCount() - 1;
    program.page.Operations().UninstallPort("COM5");
    program.page.Table().RemoveRemoteService("COM5");
    state.ResumeTiming();
  }
  // This is the data row count seen right after the last install, 61 when it worked.
  state.counters["rows"] = rows;
}
BENCHMARK(BM_InstallFromOkToRow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
