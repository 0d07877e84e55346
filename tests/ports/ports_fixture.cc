/*
 * Builds the PortsTest fixture: sample services to install, a grid shaped as the main window makes
 * it, a modal hook that plays each form's script and cancels the form if it is still open, and a
 * registry, service store and driver end set up as on Windows 2000. The remote services page is
 * made on the first Page() call from the fixture's fakes, so fields copied into it, such as
 * own_services_, must be set before that. The HCRP and role switch flags are read through lambdas
 * each time they are needed, so changing them later still counts.
 */
#include "ports_fixture.h"

#include "platform/codepage.h"

namespace vornik {

ServiceToInstall SerialPortService() {
  ServiceToInstall service;
  service.address = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
  service.class_of_device = {0x04, 0x02, 0x5A};
  service.page_scan_period_mode = 1;
  service.page_scan_repetition_mode = 2;
  service.page_scan_mode = 0;
  service.device_name = "Nokia 6310";
  service.id_psm = 0x1007;
  // Record type 1 keeps SCN 2 and drops the HCRP PSMs below, which the install test sees stored as
  // zeros.
  service.record_type = 1;
  service.psm = 3;
  service.scn = 2;
  service.psm_data = 0x1001;  // not an HCRP record: none of these is stored
  service.psm_control = 0x1003;
  service.psm_notification = 0x1005;
  service.uuid = UuidFrom16(0x1101);
  service.service_name = "Serial Port";
  service.service_description = "Daten";
  service.provider_name = "Nokia";
  // queried becomes the record's TimeStamp text, written day.month.year then the time.
  service.queried = {2003, 12, 14, 9, 30, 15};
  return service;
}

ServiceToInstall HcrpService() {
  ServiceToInstall service = SerialPortService();
  // An address of its own, so the printer is a different device from the serial service.
  service.address = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  service.device_name = "Drucker";
  service.record_type = 2;
  service.psm = 0x1001;
  service.scn = 7;  // not an RFCOMM record: not stored
  service.uuid = UuidFrom16(0x1126);
  service.service_name = "Hardcopy Cable Replacement";
  return service;
}

PortsTest::PortsTest() {
  // The grid as the main window's form makes it.
  grid_.SetColCount(4);
  grid_.SetRowCount(2);
  grid_.SetFixedCols(0);
  // Only column 0 can be selected.
  grid_.on_select_cell = [](int col, int, bool& can_select) { can_select = col == 0; };
  // Each modal run is recorded by name, its script is played, pending loop work is run, and the
  // form is cancelled unless it ends itself; the form's result is what the modal call returns.
  ui_.on_modal = [this](Form& form) {
    modal_runs_.push_back(form.Name());
    form.BeginModal();
    if (const auto it = scripts_.find(form.Name()); it != scripts_.end()) it->second(form);
    // Runs work the script left pending before deciding how the form ended.
    loop_.RunUntilIdle();
    if (!form.TryEndModal()) form.EndModal(static_cast<int>(MsgResult::kCancel));
    return form.ModalResult();
  };
}

void PortsTest::SetUp() {
  // The driver end must be usable before any key or driver call below.
  ASSERT_TRUE(driver_end_.ok());
  InstallDriverKeys(registry_, Family::kWindows2000);
  // The key whose full access tells that the user may change the machine's ports.
  CreateKey("HARDWARE\\DEVICEMAP\\SERIALCOMM");
  store_.Install("Spooler", ServiceState::kRunning);
  // The OS layer is made only after the driver keys and the spooler exist.
  os_ = std::make_unique<NTSpecific>(Services(), OsVersionTests{.is_nt5 = true});
  driver_.Open(OpenDriverDevice(root_.path(), kChannelDevice));
}

RemoteServicesPage& PortsTest::Page() {
  if (!page_) {
    // Built once; later calls return the same page, so its dialogs and check box states carry over
    // between installs in a test.
    page_ = std::make_unique<RemoteServicesPage>(RemoteServicesEnvironment{
        .ui = ui_,
        .loop = loop_,
        .os = *os_,
        .driver = driver_,
        .write_c99 = [this](std::span<const std::uint8_t> message) {
          writes_.emplace_back(message.begin(), message.end());
        },
        .grid = grid_,
        .uninstall_button = uninstall_,
        .properties_button = properties_,
        .screen_width = 1024,
        .open_ports = open_ports_,
        .device_names = names_,
        .applications = applications_,
        .tree = tree_,
        .own_services = own_services_,
        .special_funcs = special_funcs_,
        .is_9x = false,
        .role_switch_capable = [this] { return role_switch_capable_; },
        .hcrp_supported = [this] { return hcrp_supported_; }});
  }
  return *page_;
}

ServiceState PortsTest::Spooler() {
  ServiceState state{};
  // A failed query fails the test and returns the zero state.
  EXPECT_EQ(store_.Query("Spooler", &state), kErrorSuccess);
  return state;
}

std::vector<std::string> PortsTest::Rows() const {
  std::vector<std::string> rows;
  // Row 0 is the header. Each later row becomes its first three cells joined by |, so a grid with
  // one blank row gives a single "||".
  for (int row = 1; row < grid_.RowCount(); ++row) {
    rows.push_back(grid_.Cell(0, row) + "|" + grid_.Cell(1, row) + "|" + grid_.Cell(2, row));
  }
  return rows;
}

}  // namespace vornik
