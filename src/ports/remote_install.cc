/*
 * Installs a remote service from the service tree on a virtual port, and uninstalls it again.
 * InstallFromTree refuses HCRP when the driver lacks it. InstallRemoteService then picks the port
 * (from AutoInstallOnPort or the dialog), refuses a system port and fills a TvCOMInfo from the
 * service and the dialog's boxes. It has the OS install the record, adds it to the remote table,
 * drops any own service on that port, has the driver re-read its ports and runs the connection
 * test unless that is skipped. The tree entry then takes the port name and an application may be
 * started on it.
 */
#include "ports/remote_install.h"

#include <vector>

#include "osspecific/driver_interface.h"
#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "ports/ask_remote_service.h"
#include "ports/port_list.h"
#include "ports/port_operations.h"
#include "ports/port_seams.h"
#include "ports/remote_services.h"
#include "ports/test_con.h"
#include "portrecord/tvcom_info.h"
#include "shell/special_funcs.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

// Values of ServiceToInstall::record_type. They decide which channel fields FillRecord copies.
constexpr std::uint8_t kRfcommRecord = 1;
constexpr std::uint8_t kHcrpRecord = 2;
constexpr std::uint8_t kObexObjectPushRecord = 3;
// The same duration the properties dialog writes for its compatibility option.
constexpr std::uint32_t kNokiaMinConnectionDuration = 3000;

}  // namespace

RemoteServiceInstall::RemoteServiceInstall(const Parts& parts) : parts_(parts) {}

void RemoteServiceInstall::UninstallFromTree(TreeService& service) {
  const std::string port = service.PortName();
  // An open port is kept; PortStillOpen has already shown the box.
  if (parts_.operations.PortStillOpen(port)) return;
  // The system port goes first, then the remote table entry, then the tree's port name.
  parts_.operations.UninstallPort(port);
  parts_.remote_services.RemoveRemoteService(port);
  service.ClearServicePortName();
}

void RemoteServiceInstall::InstallFromTree(TreeService& service) {
  const ServiceToInstall description = service.Describe();
  // Refused before any port is chosen, so nothing is installed.
  if (description.record_type == kHcrpRecord && !parts_.hcrp_supported()) {
    parts_.ui.MessageBox(
        {.text = Ansi("Bei dem zu installierenden Dienst handelt es sich um\ndas Hardcopy Cable "
                      "Replacement Profile (HCRP), und wird\nvon dem installierten Treiber nicht "
                      "unterstützt.\nÜberprüfen Sie bitte, ob ein neuerer Bluetooth Treiber "
                      "mit\nHCRP Unterstützung mittlerweile zur Verfügung steht."),
         .caption = Ansi("Dienst nicht unterstützt"),
         .icon = MsgIcon::kInformation});
    return;
  }
  const std::string port = InstallRemoteService(description);
  // An empty name means the user cancelled or a check or the install refused. The tree stays as it
  // was.
  if (port.empty()) return;
  parts_.tree.ClearPortName(port);
  service.SetPortName(port);
  // Passes remote as true; the return value is not used.
  parts_.applications.StartApplication(port, description.uuid, true);
  parts_.tree.Repaint();
}

std::string RemoteServiceInstall::ChoosePort(const ServiceToInstall& service,
                                             std::uint16_t* id_psm) {
  TFAskRemoteService& dialog = parts_.dialog;
  const std::string& automatic = parts_.special_funcs.AutoInstallOnPort;
  // A non-empty AutoInstallOnPort skips the dialog and the port offer. The two security boxes are
  // cleared, so FillRecord writes Security 0.
  if (!automatic.empty()) {
    // Only printer services may go on an LPT port. AutoInstallOnPort "LPT1" with a serial service
    // gives an empty name after the box.
    if (automatic.starts_with("LPT") && !IsPrinterService(service.uuid)) {
      parts_.ui.MessageBox(
          {.text = "This service cannot be installed on a LPT port as set in\nAutoInstallOnPort "
                   "in registry-section SpecialFunctions.",
           .caption = "SpecialFunctions::AutoInstallOnPort",
           .icon = MsgIcon::kInformation});
      return {};
    }
    *id_psm = service.id_psm;
    dialog.CBAuthentication.SetChecked(false);
    dialog.CBEncryption.SetChecked(false);
    return automatic;
  }
  dialog.PrinterMode = IsPrinterService(service.uuid);
  *id_psm = dialog.PrinterMode ? service.id_psm : 0;
  dialog.CBCOM.SetItems(BuildPortOffer(parts_.ports, dialog.PrinterMode, parts_.is_9x,
                                       parts_.own_services != nullptr
                                           ? &parts_.own_services->Table()
                                           : nullptr,
                                       parts_.remote_services));
  // Preselects the first offered port.
  dialog.CBCOM.SetItemIndex(0);
  if (parts_.ui.RunModal(dialog) != static_cast<int>(MsgResult::kOk)) return {};
  // An empty name for a cancelled run.
  return dialog.ChosenPort();
}

void RemoteServiceInstall::FillRecord(const ServiceToInstall& service, std::uint16_t id_psm,
                                      TvCOMInfo& record) const {
  const TFAskRemoteService& dialog = parts_.dialog;
  const bool nokia = dialog.CBNokiaWorkarounds.Checked();
  // Both boxes checked gives 3, authentication alone gives 1.
  record.Security = (dialog.CBAuthentication.Checked() ? 1u : 0u) |
                    (dialog.CBEncryption.Checked() ? 2u : 0u);
  record.DontSendRPN = nokia ? 1 : 0;
  record.MinConnectionDuration = nokia ? kNokiaMinConnectionDuration : 0;
  record.AllowRoleSwitch = dialog.CBAllowRoleSwitch.Checked() ? 1 : 0;
  record.BD_ADDR = service.address;
  record.ClassOfDevice = service.class_of_device;
  record.PSM = service.psm;
  // Only RFCOMM and OBEX Object Push records carry a server channel, and only HCRP records carry
  // the three HCRP PSMs. All other cases get 0 in those fields.
  const bool has_channel =
      service.record_type == kRfcommRecord || service.record_type == kObexObjectPushRecord;
  record.SCN = has_channel ? service.scn : 0;
  const bool hcrp = service.record_type == kHcrpRecord;
  record.PSM_Data = hcrp ? service.psm_data : 0;
  record.PSM_Control = hcrp ? service.psm_control : 0;
  record.PSM_Notification = hcrp ? service.psm_notification : 0;
  record.ID_PSM = id_psm;
  record.PSPMode = service.page_scan_period_mode;
  record.PSRMode = service.page_scan_repetition_mode;
  record.PSMode = service.page_scan_mode;
  record.PType = 0;
  record.DeviceDesc = service.device_name;
  record.ServiceName = service.service_name;
  record.ServiceDescription = service.service_description;
  record.ProviderName = service.provider_name;
  // The time of the service's query, not of the install.
  record.TimeStamp = TimeStampText(service.queried);
  record.LocalService = false;
}

std::string RemoteServiceInstall::InstallRemoteService(const ServiceToInstall& service) {
  TvCOMInfo record;
  // Set before ChoosePort; FillRecord leaves the UUID alone.
  record.UUID = service.uuid;
  std::uint16_t id_psm = 0;
  const std::string port = ChoosePort(service, &id_psm);
  if (port.empty()) return {};
  // The dialog's offer already leaves out system ports, so this mainly refuses an
  // AutoInstallOnPort name.
  if (parts_.operations.PortTakenBySystem(parts_.ports, port)) return {};
  FillRecord(service, id_psm, record);
  record.PORTNAME = port;
  // The second argument tells the OS layer whether AutoInstallOnPort is set.
  if (!parts_.os.InstallService(record, !parts_.special_funcs.AutoInstallOnPort.empty())) {
    return {};
  }
  parts_.remote_services.AddRemoteService(record);
  // An own service on the same port is dropped from the own table, since the port now belongs to
  // the remote service.
  if (parts_.own_services != nullptr) parts_.own_services->RemoveOwnService(port);
  // The driver re-reads its ports only after both tables hold the new state.
  parts_.driver.RenumeratePorts();
  // The test runs with the record exactly as installed.
  if (!parts_.special_funcs.SkipTestConnection) parts_.test.RunConnectionTest(record);
  return port;
}

}  // namespace vornik
