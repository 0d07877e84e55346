#include "dbusfront/port_objects.h"

#include "connections/connections_part.h"
#include "dbusfront/bus_names.h"
#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "ports/change_security_settings.h"
#include "ports/port_seams.h"
#include "ports/remote_services.h"
#include "ports/remote_services_page.h"
#include "sdp/address.h"
#include "shell/form1.h"

namespace vornik {

PortObjects::PortObjects(BusContext& context) : context_(context) {
  TForm1& form = *context_.models.form;
  watched_.push_back(form.SGRemoteServices.ObserveChanges(context_.sync_soon));
  watched_.push_back(form.SGRemoteServices.ObserveCells([this](int, int) { context_.sync_soon(); }));
  watched_.push_back(form.SGPerformance.ObserveChanges(context_.sync_soon));
  Sync();
}

void PortObjects::Sync() {
  std::map<std::string, std::unique_ptr<SnapshotObject>> kept;
  const OpenPortQuery* open_ports = context_.models.open_ports;
  for (const TServiceInfo& entry : context_.models.remote_services->Table().Entries()) {
    if (!IsPortSegment(entry.port_name) || kept.contains(entry.port_name)) continue;
    auto found = exported_.find(entry.port_name);
    const bool fresh = found == exported_.end();
    std::unique_ptr<SnapshotObject> object =
        fresh ? MakePort(entry.port_name) : std::move(found->second);
    if (!fresh) exported_.erase(found);
    const TvCOMInfo& record = entry.service;
    object->Update("Address", AddressText(record.BD_ADDR));
    object->Update("DeviceName",
                   Cp1252ToUtf8(context_.models.form->Parts()->DeviceName(record.BD_ADDR).empty()
                                    ? record.DeviceDesc
                                    : context_.models.form->Parts()->DeviceName(record.BD_ADDR)));
    object->Update("Service", Cp1252ToUtf8(record.ServiceName));
    object->Update("Open", open_ports != nullptr && open_ports->IsPortOpen(entry.port_name));
    if (fresh) {
      object->Announce();
    } else {
      object->Flush();
    }
    kept.emplace(entry.port_name, std::move(object));
  }
  exported_ = std::move(kept);
}

std::unique_ptr<SnapshotObject> PortObjects::MakePort(const std::string& port) {
  auto object = std::make_unique<SnapshotObject>(
      context_.connection, BusContext::Path("port/" + port), BusContext::Interface("Port"));
  sdbus::IObject& bus_object = object->Object();
  SnapshotObject* target = object.get();
  bus_object.registerMethod("Uninstall")
      .onInterface(object->Interface())
      .withInputParamNames("options")
      .implementedAs([this, port, target](const std::map<std::string, sdbus::Variant>& options) {
        Admit(context_, target->Object());
        Uninstall(port, options);
      });
  bus_object.registerMethod("SetSecurity")
      .onInterface(object->Interface())
      .withInputParamNames("authentication", "encryption")
      .implementedAs([this, port, target](bool authentication, bool encryption) {
        Admit(context_, target->Object());
        SetSecurity(port, authentication, encryption);
        const std::uint32_t security = StoredSecurity(port);
        target->Update("Authentication", (security & 1) != 0);
        target->Update("Encryption", (security & 2) != 0);
        target->Flush();
      });
  const std::uint32_t security = StoredSecurity(port);
  object->Declare("Name", port);
  object->Declare("DevicePath", DevicePath(context_.root, port).string());
  object->Declare("Address", std::string());
  object->Declare("DeviceName", std::string());
  object->Declare("Service", std::string());
  object->Declare("Authentication", (security & 1) != 0);
  object->Declare("Encryption", (security & 2) != 0);
  object->Declare("Open", false);
  return object;
}

std::uint32_t PortObjects::StoredSecurity(const std::string& port) const {
  OsSpecific* os = context_.models.form->GetOsSpecific();
  TvCOMInfo record;
  if (os == nullptr || !os->GetInstallInfo(port, &record)) return 0;
  return record.Security;
}

void PortObjects::SelectRow(const std::string& port) {
  const int row = context_.models.remote_services->Table().FindRowOfPort(port);
  if (row < 1 || !context_.models.form->SGRemoteServices.SetRow(row)) Fail(NotFound());
}

void PortObjects::Uninstall(const std::string& port,
                            const std::map<std::string, sdbus::Variant>& options) {
  bool confirm = false;
  if (const auto found = options.find("Confirm"); found != options.end()) {
    if (!found->second.containsValueOfType<bool>()) Fail(InvalidArgs("Confirm"));
    confirm = found->second.get<bool>();
  }
  SelectRow(port);
  RemoteServicesPage& page = *context_.models.remote_services;
  CallDecisions decisions(confirm);
  RunFlow(context_, decisions, [&] {
    page.UninstallSelected();
    return page.Table().FindRowOfPort(port) < 1;
  });
}

void PortObjects::SetSecurity(const std::string& port, bool authentication, bool encryption) {
  SelectRow(port);
  RemoteServicesPage& page = *context_.models.remote_services;
  TFChangeSecuritySettings& dialog = page.ChangeSecuritySettings();
  bool changed = false;
  CallDecisions decisions(false, [&](Form& form) {
    if (&form != &dialog) return static_cast<int>(MsgResult::kCancel);
    dialog.CBAuthentication.SetChecked(authentication);
    dialog.CBEncryption.SetChecked(encryption);
    dialog.BChange.Click();
    changed = dialog.Accepted();
    return dialog.ModalResult();
  });
  RunFlow(context_, decisions, [&] {
    page.ShowProperties();
    return changed;
  });
}

}  // namespace vornik
