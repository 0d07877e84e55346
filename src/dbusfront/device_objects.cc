/*
 * Mirrors the environment's device list onto the bus: each device is an object at
 * device/dev_<address> with its name, class, connection state and installed flag, and below it one
 * object per service with Install and Uninstall methods. Sync keys the objects by address and
 * reuses them, so only changed values are flushed, and rebuilds a device's service objects
 * whenever its service list changes. The method handlers admit only the program's user, find the
 * device and service again by address and pointer, and run the window's install and uninstall
 * flows through RunFlow, with CallDecisions answering their boxes and the install dialog.
 */
#include "dbusfront/device_objects.h"

#include <algorithm>

#include "dbusfront/bus_names.h"
#include "dbusfront/own_service_objects.h"
#include "discovery/environment.h"
#include "discovery/remote_ports.h"
#include "discovery/search_cycle.h"
#include "platform/codepage.h"
#include "ports/ask_remote_service.h"
#include "ports/remote_services_page.h"
#include "sdp/address.h"
#include "sdp/service.h"
#include "shell/form1.h"

namespace vornik {
DeviceObjects::DeviceObjects(BusContext& context) : context_(context) {
  TEnvironment& environment = *context_.models.environment;
  // Tree structure changes and node edits both schedule a sync.
  watched_.push_back(environment.TVDevices.ObserveStructure(context_.sync_soon));
  watched_.push_back(environment.TVDevices.ObserveNodes([this](TreeNode&) { context_.sync_soon(); }));
  Sync();
}

// Queries posted by QueryServices hold a weak pointer to alive_, which expires once this object is
// gone.
DeviceObjects::~DeviceObjects() { *alive_ = false; }

void DeviceObjects::Sync() {
  const TEnvironment& environment = *context_.models.environment;
  std::map<BD_ADDR, Exported> kept;
  // Devices follow the environment's order; each is matched to its previous export by address.
  for (int i = 0; i < environment.DeviceCount(); ++i) {
    const TDeviceInfo& device = *environment.DeviceAt(i);
    auto found = exported_.find(device.address);
    Exported exported;
    const bool fresh = found == exported_.end();
    if (fresh) {
      exported.device = MakeDevice(device.address);
    } else {
      exported = std::move(found->second);
      exported_.erase(found);
    }
    SyncDevice(device, exported, fresh);
    kept.emplace(device.address, std::move(exported));
  }
  // What is left went from the list: its services first, then the device.
  for (auto& [address, gone] : exported_) gone.services.clear();
  exported_ = std::move(kept);
}

std::unique_ptr<SnapshotObject> DeviceObjects::MakeDevice(const BD_ADDR& address) {
  auto object = std::make_unique<SnapshotObject>(
      context_.connection, BusContext::Path("device/" + DeviceSegment(address)),
      BusContext::Interface("Device"));
  // The handler captures the address, not the device, so each call finds the device anew and fails
  // with NotFound when it has gone.
  object->Object().registerMethod("QueryServices").onInterface(object->Interface()).implementedAs(
      [this, address, target = object.get()] {
        Admit(context_, target->Object());
        QueryServices(address);
      });
  // Address is fixed; the other properties start neutral and get their real values in SyncDevice
  // before the first announce.
  object->Declare("Address", AddressText(address));
  object->Declare("Name", std::string());
  object->Declare("Class", std::uint32_t{0});
  object->Declare("ConnectionState", std::uint32_t{0});
  object->Declare("Installed", false);
  return object;
}

std::unique_ptr<SnapshotObject> DeviceObjects::MakeService(const BD_ADDR& address,
                                                           const std::string& device_path,
                                                           std::size_t index,
                                                           const TService* service) {
  // Services are numbered from 1 by position, e.g. the first gets
  // ".../device/dev_00_02_EE_51_C4_A1/service1".
  auto object = std::make_unique<SnapshotObject>(
      context_.connection, device_path + "/service" + std::to_string(index + 1),
      BusContext::Interface("Service"));
  sdbus::IObject& bus_object = object->Object();
  bus_object.registerMethod("Install")
      .onInterface(object->Interface())
      .withInputParamNames("options")
      .withOutputParamNames("port")
      .implementedAs([this, address, service, target = object.get()](
                         const std::map<std::string, sdbus::Variant>& options) {
        Admit(context_, target->Object());
        return Install(address, service, options);
      });
  bus_object.registerMethod("Uninstall").onInterface(object->Interface()).implementedAs(
      [this, address, service, target = object.get()] {
        Admit(context_, target->Object());
        Uninstall(address, service);
      });
  // A service without an SDP record shows an empty name and UUID.
  const SDPRecord* record = service->Record();
  object->Declare("Device", sdbus::ObjectPath(device_path));
  object->Declare("Name", Cp1252ToUtf8(record != nullptr ? record->service_name : std::string()));
  object->Declare("Uuid", record != nullptr ? UuidFullText(record->uuid) : std::string());
  object->Declare("Port", service->PortName());
  // Each service object is announced when made, which is after its device.
  object->Announce();
  return object;
}

void DeviceObjects::SyncDevice(const TDeviceInfo& device, Exported& exported, bool fresh) {
  SnapshotObject& object = *exported.device;
  object.Update("Name", Cp1252ToUtf8(device.name));
  object.Update("Class", ClassOfDeviceValue(device.class_of_device));
  // Only the bits in kConnectionStateMask are exposed.
  object.Update("ConnectionState", device.connection_state & kConnectionStateMask);
  const bool installed = std::ranges::any_of(
      device.services, [](const auto& service) { return service->IsInstalled(); });
  object.Update("Installed", installed);
  // A new device is announced with its first values, and before its services, so that a client
  // sees them below it.
  if (fresh) {
    object.Announce();
  } else {
    object.Flush();
  }
  std::vector<const TService*> now;
  for (const auto& service : device.services) now.push_back(service.get());
  // Compared by pointer: any addition, removal or reordering rebuilds all service objects so their
  // numbered paths follow the list.
  if (now != exported.shown) {
    // The old objects go before new ones are made, as the new ones take the same numbered paths.
    exported.services.clear();
    exported.shown = now;
    for (std::size_t i = 0; i < now.size(); ++i) {
      exported.services.push_back(MakeService(device.address, object.Path(), i, now[i]));
    }
    return;
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    // On kept services only the port is refreshed; name and UUID are set once.
    exported.services[i]->Update("Port", now[i]->PortName());
    exported.services[i]->Flush();
  }
}

TDeviceInfo& DeviceObjects::LiveDevice(const BD_ADDR& address) const {
  TDeviceInfo* device = context_.models.environment->FindDevice(address);
  // Ends the bus call with NotFound when the device has left the list.
  if (device == nullptr) Fail(NotFound());
  return *device;
}

TService& DeviceObjects::LiveService(const BD_ADDR& address, const TService* service) const {
  const TDeviceInfo& device = LiveDevice(address);
  const auto found = std::ranges::find_if(
      device.services, [service](const auto& listed) { return listed.get() == service; });
  // A pointer no longer in the device's list, e.g. after a new query replaced its services, ends
  // the call with NotFound.
  if (found == device.services.end()) Fail(NotFound());
  return **found;
}

void DeviceObjects::QueryServices(const BD_ADDR& address) {
  TEnvironment& environment = *context_.models.environment;
  // Called only for its NotFound error; the result is unused.
  static_cast<void>(LiveDevice(address));
  // Refused without a search model, while the search button is disabled, or while the window is
  // busy.
  if (context_.models.search == nullptr || !environment.BSearch.Enabled() ||
      context_.ui.StandingBusy()) {
    Fail(NotPossible());
  }
  // The query waits for the driver's answers in the loop: it runs after this call has been
  // answered, never inside the bus's own handling.
  context_.models.form->Loop().Post([this, alive = std::weak_ptr<bool>(alive_), address] {
    // The device objects may be gone by the time the task runs.
    if (alive.expired()) return;
    TDeviceInfo* device = context_.models.environment->FindDevice(address);
    // The call has been answered: what the query shows goes where the window's query shows it.
    if (device == nullptr || !context_.models.environment->BSearch.Enabled()) return;
    context_.models.search->QueryServicesByUser(*device);
  });
}

std::string DeviceObjects::Install(const BD_ADDR& address, const TService* service,
                                   const std::map<std::string, sdbus::Variant>& options) {
  // Every option may be absent: without Port the dialog's own selection stays, the flags default
  // to false.
  const std::optional<std::string> wanted = CallOption<std::string>(options, "Port");
  const bool authentication = CallOption<bool>(options, "Authentication").value_or(false);
  const bool encryption = CallOption<bool>(options, "Encryption").value_or(false);
  const bool confirm = CallOption<bool>(options, "Confirm").value_or(false);
  // These checks need no model, so a malformed call fails with InvalidArgs before any state is
  // looked at.
  if (wanted && !IsPortSegment(*wanted)) Fail(InvalidArgs("Port"));
  // The dialog offers encryption only with authentication.
  if (encryption && !authentication) Fail(InvalidArgs("Encryption"));
  RemotePorts* ports = context_.models.tree_ports;
  RemoteServicesPage* page = context_.models.remote_services;
  if (ports == nullptr || page == nullptr) Fail(NotPossible());
  TService& live = LiveService(address, service);
  // An installed service is refused here; it must be uninstalled first.
  if (live.IsInstalled()) Fail(NotPossible());

  bool unknown_port = false;
  TFAskRemoteService& dialog = page->AskRemoteService();
  CallDecisions decisions(confirm, [&](Form& form) {
    // The filler handles only the remote-service dialog; any other dialog the flow opens is
    // cancelled.
    if (&form != &dialog) return static_cast<int>(MsgResult::kCancel);
    // Shown and hidden within the call, so that it sets its boxes as on every show.
    dialog.Show();
    struct HideAfter {
      Form& form;
      ~HideAfter() { form.Hide(); }
    } hide_after{dialog};
    // With OK disabled the dialog could not be confirmed, so it is cancelled.
    if (!dialog.BOK.Enabled()) return static_cast<int>(MsgResult::kCancel);
    if (wanted) {
      const std::vector<std::string>& items = dialog.CBCOM.Items();
      const auto item = std::ranges::find_if(items, [&](const std::string& text) {
        // Items are matched on their text before the first blank, e.g. an item starting "COM5 "
        // matches a wanted "COM5".
        return text.substr(0, text.find(' ')) == *wanted;
      });
      if (item == items.end()) {
        // The flag lets the call report InvalidArgs("Port") instead of the cancelled dialog's
        // outcome.
        unknown_port = true;
        return static_cast<int>(MsgResult::kCancel);
      }
      dialog.CBCOM.SetItemIndex(static_cast<int>(item - items.begin()));
    }
    dialog.CBAuthentication.SetChecked(authentication);
    dialog.CBEncryption.SetChecked(encryption);
    return static_cast<int>(MsgResult::kOk);
  });
  std::string port;
  RunFlow(context_, decisions, [&] {
    // A refused rights check ends the call with its box's error, or NotPossible.
    if (!ports->RequireAdmin()) return false;
    // The rights check may have shown a box: the service must still be there.
    TDeviceInfo* device = context_.models.environment->FindDevice(address);
    if (device == nullptr) return false;
    // The service is looked up again, as the flow may have replaced the device's service list.
    ports->InstallFromTree(*device, LiveService(address, service));
    // Checked after the install step, so an unmatched port ends the call as InvalidArgs.
    if (unknown_port) Fail(InvalidArgs("Port"));
    // The call returns the port the service got; an empty name means nothing was installed, and
    // the call fails.
    port = LiveService(address, service).PortName();
    return !port.empty();
  });
  return port;
}

void DeviceObjects::Uninstall(const BD_ADDR& address, const TService* service) {
  RemotePorts* ports = context_.models.tree_ports;
  if (ports == nullptr) Fail(NotPossible());
  if (!LiveService(address, service).IsInstalled()) Fail(NotPossible());
  // No confirmation and no dialog filler: any question is declined and becomes the call's error.
  CallDecisions decisions;
  RunFlow(context_, decisions, [&] {
    if (!ports->RequireAdmin()) return false;
    TDeviceInfo* device = context_.models.environment->FindDevice(address);
    if (device == nullptr) return false;
    ports->UninstallFromTree(*device, LiveService(address, service));
    // Succeeds only if the service is no longer installed afterwards.
    return !LiveService(address, service).IsInstalled();
  });
}

}  // namespace vornik
