/*
 * Keeps the known devices in a vector of owned records with a hash index by address, and shows
 * them as a tree. Level-0 nodes carry TDeviceInfo pointers and level-1 nodes carry TService
 * pointers. Inquiry results pass through AddOrUpdateDevice, which queues a single deferred resort.
 * AgeDevices drops devices that have been missed too often. Connection states drive the state
 * images and a blink timer that runs only while something blinks. Menu and button commands capture
 * addresses rather than pointers and look the device up again when they run.
 */
#include "discovery/environment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "discovery/device_details.h"
#include "discovery/device_images.h"
#include "discovery/service_details.h"
#include "platform/codepage.h"
#include "sdp/address.h"
#include "shell/settings_store.h"

namespace vornik {
namespace {

// A name of more than 234 characters shows its first 230 plus "...". For example, a 240-character
// name shows as 233 characters, while a 234-character name is shown whole.
constexpr std::size_t kShownNameLimit = 234;
constexpr std::size_t kShownNameCut = 230;
// These are indexes of the CBSorting items, stored as they are under "SortingType".
constexpr int kSortNone = 0;
constexpr int kSortByName = 1;
constexpr int kSortByClass = 2;

// Where the device and service dialogs appear: the tree's place on its page, plus 10 each way.
constexpr int kDialogOffset = 10;

MenuItem Separator() { return {"-", true, true, nullptr}; }

// A text that starts with hexadecimal digits, "-", and a hexadecimal digit: an address text.
bool StartsLikeAddress(const std::string& text) {
  // The cast to unsigned char keeps CP1252 bytes above 127 from reaching isxdigit as negative
  // values.
  const auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  while (i < text.size() && is_hex(text[i])) ++i;
  // "ab-c" stops at i=2 with '-' and 'c' following, so it is true. "abc" fails because no
  // character follows, and "-a" fails because i is 0.
  return i > 0 && i + 1 < text.size() && text[i] == '-' && is_hex(text[i + 1]);
}

}  // namespace

std::string DeviceNodeText(const TDeviceInfo& device) {
  const std::string address = AddressText(device.address);
  if (device.name.empty()) return address;
  const std::string shown = device.name.size() > kShownNameLimit
                                ? device.name.substr(0, kShownNameCut) + "..."
                                : device.name;
  return shown + " (" + address + ")";
}

int CompareNodeTexts(const std::string& first, const std::string& second) {
  const auto sort_key = [](const std::string& text) {
    // The "z" prefix pushes address-like texts behind names that collate before "z". strcoll then
    // compares the UTF-8 forms in the process locale.
    return Cp1252ToUtf8(StartsLikeAddress(text) ? "z" + text : text);
  };
  return std::strcoll(sort_key(first).c_str(), sort_key(second).c_str());
}

std::size_t TEnvironment::AddressHash::operator()(const BD_ADDR& address) const {
  std::uint64_t value = 0;
  // The bytes are folded in order into one 64-bit value, first byte highest, and that value is
  // hashed.
  for (const std::uint8_t byte : address) value = (value << 8) | byte;
  return std::hash<std::uint64_t>{}(value);
}

TEnvironment::TEnvironment(EnvironmentServices services)
    : BlinkTimer(services.loop, Milliseconds(200)), services_(std::move(services)) {
  BuildPage();
  BlinkTimer.on_timer = [this] { OnBlink(); };
}

TEnvironment::~TEnvironment() {
  // Stopping the timer keeps OnBlink from running during destruction. Clearing the tree removes
  // the nodes that point into devices_, which as a later member is destroyed before TVDevices.
  BlinkTimer.SetEnabled(false);
  TVDevices.Clear();
}

void TEnvironment::BuildPage() {
  TSEnvironment.SetCaption("Bluetooth Umgebung");
  TSEnvironment.on_show = [this] {
    if (services_.set_help_text) {
      services_.set_help_text(
          Ansi("Hier suchen Sie nach Bluetoothgeräten in Funkreichweite, fragen deren Dienste ab "
               "und können einen fremdem Dienst installieren."));
    }
  };
  // Index 0 makes this the first page of the main window.
  services_.pages.InsertPage(TSEnvironment, 0);

  // Two rows, so that the desktop's font cuts no caption at the window's smallest width.
  PButtons.SetBounds({0, 332, 558, 72});
  PButtons.SetAlign(Align::kBottom);
  TSEnvironment.Add(PButtons);
  TVDevices.SetBounds({0, 0, 558, 332});
  TVDevices.SetAlign(Align::kClient);
  TVDevices.SetIndent(19);
  // Right-click selection makes Selected() the node under the mouse when BuildMenu runs for the
  // popup.
  TVDevices.SetRightClickSelect(true);
  TVDevices.SetImages(services_.device_images);
  TVDevices.SetStateImages(services_.state_images);
  TVDevices.SetPopupMenu(&PMDevices);
  TSEnvironment.Add(TVDevices);

  BQueryServices.SetBounds({114, 8, 120, 25});
  BQueryServices.SetCaption("&Dienste erfragen");
  BQueryServices.SetEnabled(false);
  BInstall.SetBounds({240, 8, 104, 25});
  BInstall.SetCaption("Installieren");
  BInstall.SetEnabled(false);
  BSearch.SetBounds({8, 8, 100, 25});
  BSearch.SetCaption(Ansi("&Geräte suchen"));
  LSorting.SetBounds({8, 44, 70, 13});
  LSorting.SetCaption("Sortierung:");
  CBSorting.SetBounds({96, 40, 138, 21});
  CBSorting.SetItems({"keine", "Name", Ansi("Geräteklasse")});
  // The sorting stays at "keine" until LoadSorting reads the stored value.
  CBSorting.SetItemIndex(kSortNone);
  // Tab order: query, install, search, sorting.
  PButtons.Add(BQueryServices);
  PButtons.Add(BInstall);
  PButtons.Add(BSearch);
  PButtons.Add(LSorting);
  PButtons.Add(CBSorting);

  BQueryServices.on_click = [this] {
    // The button acts only on a selected device node; a service node does nothing.
    if (TDeviceInfo* device = DeviceOf(TVDevices.Selected())) QueryServices(device->address);
  };
  BInstall.on_click = [this] { InstallOrUninstallSelected(); };
  BSearch.on_click = [this] {
    // The button does nothing until SetSearch has supplied a search cycle.
    if (search_ != nullptr) search_->SearchNow();
  };
  CBSorting.on_change = [this] { ResortTree(); };
  TVDevices.on_click = [this] { UpdateButtons(); };
  TVDevices.on_change = [this](TreeNode* /*node*/) { UpdateButtons(); };
  TVDevices.on_dbl_click = [this] { OnDoubleClick(); };
  // The menu is rebuilt from the current selection each time it opens.
  PMDevices.on_popup = [this] { BuildMenu(); };
}

// Sorting ----------------------------------------------------------------------------------------

void TEnvironment::LoadSorting(SettingsStore& store) {
  const int index = store.ReadInteger("MainWin", "SortingType", kSortNone);
  // An out-of-range stored value such as 7 falls back to "keine". ResortTree then applies the
  // value right away.
  CBSorting.SetItemIndex(index >= kSortNone && index <= kSortByClass ? index : kSortNone);
  ResortTree();
}

void TEnvironment::SaveSorting(SettingsStore& store) const {
  store.WriteInteger("MainWin", "SortingType", CBSorting.ItemIndex());
}

void TEnvironment::ResortTree() {
  *resort_pending_ = false;
  switch (CBSorting.ItemIndex()) {
    case kSortByName:
      TVDevices.Sort([](const TreeNode& a, const TreeNode& b) {
        return CompareNodeTexts(a.Text(), b.Text());
      });
      break;
    case kSortByClass:
      TVDevices.Sort(
          [](const TreeNode& a, const TreeNode& b) { return a.ImageIndex() - b.ImageIndex(); });
      break;
    default: break;
  }
}

// A batch of inquiry results sorts the tree once, when the batch has been handled, instead of once
// for every device: sorting after each of n new devices would cost n sorts.
void TEnvironment::RequestResort() {
  if (CBSorting.ItemIndex() == kSortNone || *resort_pending_) return;
  *resort_pending_ = true;
  // The task holds only a weak pointer. If the environment is destroyed before the task runs,
  // lock() fails and `this` is never touched.
  services_.loop.Post([this, pending = std::weak_ptr<bool>(resort_pending_)] {
    const auto alive = pending.lock();
    if (alive && *alive) ResortTree();
  });
}

// The list --------------------------------------------------------------------------------------

TDeviceInfo* TEnvironment::FindDevice(const BD_ADDR& address) const {
  const auto it = index_.find(address);
  return it == index_.end() ? nullptr : it->second;
}

TDeviceInfo* TEnvironment::DeviceAt(int index) const {
  if (index < 0 || index >= DeviceCount()) return nullptr;
  // Positions follow the order in which devices were added, not the tree's sorted order.
  return devices_[static_cast<std::size_t>(index)].get();
}

std::string TEnvironment::DeviceNameOf(const BD_ADDR& address) const {
  const TDeviceInfo* device = FindDevice(address);
  // An unknown address and an unknown name both yield an empty string.
  return device != nullptr ? device->name : std::string();
}

TDeviceInfo* TEnvironment::DeviceOf(TreeNode* node) {
  // The level picks the stored pointer type: devices sit at level 0 and services at level 1.
  if (node == nullptr || node->Level() != 0) return nullptr;
  TDeviceInfo** device = node->DataAs<TDeviceInfo*>();
  return device != nullptr ? *device : nullptr;
}

TService* TEnvironment::ServiceOf(TreeNode* node) {
  if (node == nullptr || node->Level() != 1) return nullptr;
  TService** service = node->DataAs<TService*>();
  return service != nullptr ? *service : nullptr;
}

void TEnvironment::AddOrUpdateDevice(const TDeviceInfo& found) {
  // For a known device, found.name is ignored; names change only through SetDeviceName and
  // InvalidateName.
  if (TDeviceInfo* known = FindDevice(found.address)) {
    TDeviceInfo* device = known;
    // A different class under a known address is taken for a different device.
    if (found.class_of_device != ClassOfDeviceBytes{} &&
        found.class_of_device != device->class_of_device) {
      device->class_of_device = found.class_of_device;
      device->name.clear();
      // Services drop their node pointers before being freed, and the node's children are deleted
      // next.
      for (const auto& service : device->services) service->SetNode(nullptr);
      device->services.clear();
      if (device->node != nullptr) {
        device->node->DeleteChildren();
        device->node->SetText(DeviceNodeText(*device));
        device->node->SetImageIndex(DeviceIcon(device->class_of_device));
        device->node->SetSelectedIndex(DeviceIcon(device->class_of_device));
      }
    }
    // A report resets the miss count that AgeDevices builds up.
    device->not_found_count = 0;
  } else {
    // The copy constructor leaves services empty and node null, so AddServiceNodes adds no
    // children for a new device.
    auto record = std::make_unique<TDeviceInfo>(found);
    record->seen = 1;
    record->name.resize(std::min(record->name.size(), kMaxDeviceName));
    TDeviceInfo& device = *record;
    // Records live on the heap behind unique_ptrs. Growing the vector therefore does not move
    // them, and the pointers in index_ and in node data stay valid.
    devices_.push_back(std::move(record));
    index_.emplace(device.address, &device);
    TreeNode& node = TVDevices.Add(DeviceNodeText(device));
    node.SetData(&device);
    node.SetImageIndex(DeviceIcon(device.class_of_device));
    node.SetSelectedIndex(DeviceIcon(device.class_of_device));
    // A state index of -1 means no state image until a connection state is set.
    node.SetStateIndex(-1);
    device.node = &node;
    AddServiceNodes(device);
    ShowBold(device);
  }
  // Both a new and an updated device request the resort; a batch ends in one sort.
  RequestResort();
}

void TEnvironment::AgeDevices() {
  if (NonFoundLimit == 0) return;
  // A negative limit counts as 0, so every unconnected device is dropped on its first check.
  const auto limit = static_cast<std::uint32_t>(std::max(NonFoundLimit, 0));
  std::size_t index = 0;
  while (index < devices_.size()) {
    TDeviceInfo& device = *devices_[index];
    // A device with a state or a live connection is skipped, and its miss count stays unchanged.
    if ((device.connection_state & kConnectionStateMask) != kConnectionNone ||
        connections_->HasConnectionTo(device.address)) {
      ++index;
      continue;
    }
    // The post-increment compares the count from before this call. With limit 1, the first call
    // keeps the device at count 1, and the next unreported call drops it.
    const std::uint32_t misses = device.not_found_count++;
    if (misses < limit) {
      ++index;
      continue;
    }
    // The index is not advanced, because erasing shifts the next device into this slot.
    RemoveDeviceAt(index);
  }
}

void TEnvironment::RemoveDeviceAt(std::size_t index) {
  // The record is moved out so it stays alive until the function returns, after its tree node is
  // deleted.
  std::unique_ptr<TDeviceInfo> device = std::move(devices_[index]);
  devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(index));
  index_.erase(device->address);
  if (device->node != nullptr) TVDevices.Delete(*device->node);
  // With no nodes left there is nothing to query.
  if (TVDevices.Nodes().empty()) BQueryServices.SetEnabled(false);
}

void TEnvironment::SetDeviceName(const BD_ADDR& address, std::string_view name) {
  TDeviceInfo* device = FindDevice(address);
  if (device == nullptr || name.empty()) return;
  // At most kMaxDeviceName bytes are kept.
  device->name = std::string(name.substr(0, kMaxDeviceName));
  if (device->node != nullptr) device->node->SetText(DeviceNodeText(*device));
}

void TEnvironment::SetDeviceServices(const BD_ADDR& address, ServiceList services) {
  TDeviceInfo* device = FindDevice(address);
  if (device == nullptr) return;
  // The old services lose their nodes before the list is replaced. For an unknown address,
  // `services` is freed when the function returns.
  for (const auto& service : device->services) service->SetNode(nullptr);
  if (device->node != nullptr) device->node->DeleteChildren();
  device->services = std::move(services);
  for (const auto& service : device->services) {
    service->SetNode(nullptr);
    // Each new service takes its installed port name from ports_; a service without a record gets
    // an empty name.
    service->SetPortName(service->Record() != nullptr
                             ? ports_->PortOfService(address, *service->Record())
                             : std::string());
  }
  AddServiceNodes(*device);
  ShowBold(*device);
}

void TEnvironment::AddServiceNodes(TDeviceInfo& device) {
  if (device.node == nullptr) return;
  for (const auto& service : device.services) {
    // Hidden services stay in the list without a node, so their Node() is null and ShowBold skips
    // them.
    if (!show_unknown_services_ && IsUnknownService(*service)) continue;
    TreeNode& node = device.node->AddChild(ServiceNodeText(*service));
    // A service without a record is looked up with a default-constructed Uuid.
    const int image = ServiceIcon(service->Record() != nullptr ? service->Record()->uuid : Uuid{});
    node.SetData(service.get());
    node.SetImageIndex(image);
    node.SetSelectedIndex(image);
    node.SetStateIndex(-1);
    service->SetNode(&node);
  }
  device.node->Expand();
}

void TEnvironment::RefreshServiceNodes(TDeviceInfo& device) {
  // RefreshServiceNodes rebuilds the children from the current list, which is what a filter change
  // needs.
  for (const auto& service : device.services) service->SetNode(nullptr);
  if (device.node != nullptr) device.node->DeleteChildren();
  AddServiceNodes(device);
  ShowBold(device);
}

void TEnvironment::SetShowUnknownServices(bool show) {
  show_unknown_services_ = show;
  for (const auto& device : devices_) RefreshServiceNodes(*device);
}

// Connection states -----------------------------------------------------------------------------

void TEnvironment::SetStateImage(TDeviceInfo& device, int image) {
  if (device.node != nullptr) device.node->SetStateIndex(image);
}

void TEnvironment::SetConnectionState(const BD_ADDR& address, std::uint32_t state) {
  TDeviceInfo* device = FindDevice(address);
  if (device == nullptr) return;
  const std::uint32_t low = state & kConnectionStateMask;
  // Opening and closing get the blink bit. The comparison after this includes that bit, so a
  // repeated state keeps the current blink phase.
  if (low == kConnectionOpening || low == kConnectionClosing) state |= kConnectionBlinks;
  if (state == device->connection_state) return;
  device->connection_state = state;
  SetStateImage(*device, StateImage(state));
  // Only a blinking state enables the timer. A steady state leaves the timer running, and OnBlink
  // stops it on its next tick.
  if ((state & kConnectionBlinks) != 0) BlinkTimer.SetEnabled(true);
}

void TEnvironment::ClearConnectionState(const BD_ADDR& address) {
  TDeviceInfo* device = FindDevice(address);
  if (device == nullptr) return;
  // Unlike SetConnectionState, this clears the state without checking whether it changed.
  device->connection_state = kConnectionNone;
  SetStateImage(*device, -1);
}

void TEnvironment::ClearStaleConnectionStates(std::span<const BD_ADDR> connected) {
  for (const auto& device : devices_) {
    // The list of connected addresses is searched linearly for each device.
    if (device->connection_state == kConnectionNone ||
        std::find(connected.begin(), connected.end(), device->address) != connected.end()) {
      continue;
    }
    device->connection_state = kConnectionNone;
    SetStateImage(*device, -1);
  }
}

// The timer runs only while some device blinks, so that the idle program is not woken five
// times a second for nothing; the first tick that finds no blinking device stops it.
void TEnvironment::OnBlink() {
  bool any_blinks = false;
  for (const auto& device : devices_) {
    if ((device->connection_state & kConnectionBlinks) == 0) continue;
    any_blinks = true;
    // blink_phase starts at 0, so the first tick shows the real image. For opening, the image
    // alternates 3, 2, 3, 2 every 200 ms.
    device->blink_phase ^= 1;
    SetStateImage(
        *device, device->blink_phase == 1 ? StateImage(device->connection_state) : kBlinkDarkImage);
  }
  if (!any_blinks) BlinkTimer.SetEnabled(false);
}

// Ports -----------------------------------------------------------------------------------------

void TEnvironment::ClearPortName(std::string_view port) {
  for (const auto& device : devices_) {
    for (const auto& service : device->services) {
      // Every matching service on every device is cleared. Repaint then redraws the bold marks.
      if (service->PortName() == port) service->ClearServicePortName();
    }
  }
  Repaint();
}

void TEnvironment::MarkServicePort(const BD_ADDR& address, const SDPRecord& record,
                                   std::string_view port) {
  if (TDeviceInfo* device = FindDevice(address)) {
    for (const auto& service : device->services) {
      // Every service matching the record gets the port, not just the first.
      if (service->Record() != nullptr && SameRecord(*service->Record(), record)) {
        service->SetPortName(std::string(port));
      }
    }
  }
  Repaint();
}

void TEnvironment::ShowBold(TDeviceInfo& device) {
  if (device.node == nullptr) return;
  // The device is bold when ports_ has services of it; each service is bold by its own
  // IsInstalled.
  device.node->SetBold(ports_->HasServicesOf(device.address));
  for (const auto& service : device.services) {
    if (service->Node() != nullptr) service->Node()->SetBold(service->IsInstalled());
  }
}

void TEnvironment::Repaint() {
  for (const auto& device : devices_) ShowBold(*device);
}

// Buttons ---------------------------------------------------------------------------------------

void TEnvironment::UpdateButtons() {
  TreeNode* selected = TVDevices.Selected();
  // With nothing selected, the buttons keep their current state.
  if (selected == nullptr) return;
  if (DeviceOf(selected) != nullptr) {
    // An active stack without role switching returns early and leaves the query button as the
    // caller set it.
    if (search_ != nullptr && search_->StackActive() && !search_->RoleSwitchCapable()) return;
    BQueryServices.SetEnabled(true);
    BInstall.SetCaption("Installieren");
    BInstall.SetEnabled(false);
  } else if (const TService* service = ServiceOf(selected)) {
    BQueryServices.SetEnabled(false);
    BInstall.SetEnabled(true);
    BInstall.SetCaption(service->IsInstalled() ? "Deinstallieren" : "Installieren");
  }
}

void TEnvironment::DisEnableSearchButons(int action) {
  const auto disable_search_and_query = [this] {
    BSearch.SetEnabled(false);
    BQueryServices.SetEnabled(false);
  };
  // Without a search cycle, the search counts as done and role switching as unavailable.
  const bool search_done = search_ == nullptr || search_->InquiryAndNameRequestDone();
  const bool role_switch = search_ != nullptr && search_->RoleSwitchCapable();
  switch (action) {
    case 0:
    case 3: BSearch.SetEnabled(true); break;
    case 1:
      if (!search_done) disable_search_and_query();
      break;
    case 2: disable_search_and_query(); break;
    case 4:
      if (!role_switch) disable_search_and_query();
      break;
    case 5:
      if (TVDevices.Selected() != nullptr) BQueryServices.SetEnabled(true);
      break;
    // Unknown actions return before UpdateButtons and the focus change.
    default: return;
  }
  // For action 2 with a device selected, this turns the query button back on unless the stack is
  // active without role switching.
  UpdateButtons();
  // Focus moves only while the page is showing.
  if (services_.pages.ActivePage() == &TSEnvironment) TVDevices.SetFocus();
}

// Commands --------------------------------------------------------------------------------------

void TEnvironment::BuildMenu() {
  PMDevices.Clear();
  TreeNode* selected = TVDevices.Selected();
  if (TDeviceInfo* device = DeviceOf(selected)) {
    // The items capture the address, not the record, so each action finds the device again in case
    // it was dropped after the menu opened.
    const BD_ADDR address = device->address;
    const bool may_query =
        search_ == nullptr || !search_->StackActive() || !search_->InquiryAndNameRequestDone();
    PMDevices.Add(
        {"Dienste erfragen", may_query, true, [this, address] { QueryServices(address); }});
    PMDevices.Add({"Invalidiere Namen", true, true, [this, address] {
                     if (TDeviceInfo* d = FindDevice(address)) InvalidateName(*d);
                   }});
    PMDevices.Add(Separator());
    PMDevices.Add({"Invalidiere alle Namen", true, true, [this] { InvalidateAllNames(); }});
    PMDevices.Add(Separator());
    PMDevices.Add({"Details", true, true, [this, address] { ShowDeviceDetails(address); }});
  } else if (const TService* service = ServiceOf(selected)) {
    // A service node is a child of its device's node, as AddServiceNodes builds it.
    const BD_ADDR address = DeviceOf(selected->Parent())->address;
    // With no may_install function, installing is allowed.
    const bool may_install = !services_.may_install || services_.may_install();
    PMDevices.Add({"Installieren", may_install && !service->IsInstalled(), true,
                   [this, address, service] { Install(address, service, true); }});
    PMDevices.Add({"Deinstallieren", may_install && service->IsInstalled(), true,
                   [this, address, service] { Install(address, service, false); }});
    PMDevices.Add(Separator());
    PMDevices.Add({"Details", true, true,
                   [this, address, service] { ShowServiceDetails(address, service); }});
  }
}

TService* TEnvironment::ServiceStillOf(const BD_ADDR& address, const TService* service) const {
  const TDeviceInfo* device = FindDevice(address);
  if (device == nullptr) return nullptr;
  for (const auto& candidate : device->services) {
    // This compares identity, so a service replaced by SetDeviceServices no longer matches even if
    // it has the same record.
    if (candidate.get() == service) return candidate.get();
  }
  return nullptr;
}

void TEnvironment::QueryServices(const BD_ADDR& address) {
  TDeviceInfo* device = FindDevice(address);
  // Per SearchControl, the device may be gone after this call, so nothing here uses it afterwards.
  if (device != nullptr && search_ != nullptr) search_->QueryServicesByUser(*device);
}

void TEnvironment::InvalidateName(TDeviceInfo& device) {
  device.name.clear();
  if (device.node != nullptr) device.node->SetText(DeviceNodeText(device));
}

void TEnvironment::InvalidateAllNames() {
  for (const auto& device : devices_) InvalidateName(*device);
}

void TEnvironment::ShowDeviceDetails(const BD_ADDR& address) {
  const TDeviceInfo* device = FindDevice(address);
  if (device == nullptr) return;
  // The dialog keeps its own size; only its position is set.
  TFDevDetails dialog(*device);
  dialog.SetBounds({kDialogOffset, kDialogOffset, dialog.Bounds().width, dialog.Bounds().height});
  services_.ui.RunModal(dialog);
}

void TEnvironment::ShowServiceDetails(const BD_ADDR& address, const TService* service) {
  const TService* current = ServiceStillOf(address, service);
  // A service without a record has nothing to show, so no dialog opens.
  if (current == nullptr || current->Record() == nullptr) return;
  TFServiceDetails dialog(*current);
  dialog.SetBounds({kDialogOffset, kDialogOffset, dialog.Bounds().width, dialog.Bounds().height});
  services_.ui.RunModal(dialog);
}

void TEnvironment::Install(const BD_ADDR& address, const TService* service, bool install) {
  TService* current = ServiceStillOf(address, service);
  if (current == nullptr) return;
  // ServiceStillOf has just found this device, so the lookup succeeds.
  TDeviceInfo& device = *FindDevice(address);
  if (install) {
    ports_->InstallFromTree(device, *current);
  } else {
    ports_->UninstallFromTree(device, *current);
  }
}

void TEnvironment::InstallOrUninstallSelected() {
  TreeNode* selected = TVDevices.Selected();
  TService* service = ServiceOf(selected);
  if (service == nullptr || !ports_->RequireAdmin()) return;
  // The rights check may have shown a box; the service must still be there.
  selected = TVDevices.Selected();
  service = ServiceOf(selected);
  if (service == nullptr) return;
  // The action toggles: an installed service is uninstalled. UpdateButtons and Repaint then
  // refresh the caption and the bold marks.
  Install(DeviceOf(selected->Parent())->address, service, !service->IsInstalled());
  UpdateButtons();
  Repaint();
}

void TEnvironment::OnDoubleClick() {
  TreeNode* selected = TVDevices.Selected();
  if (TDeviceInfo* device = DeviceOf(selected)) {
    QueryServices(device->address);
  } else if (const TService* service = ServiceOf(selected)) {
    const bool auto_install = services_.auto_install_on_port && services_.auto_install_on_port();
    // With auto_install_on_port on, an installed service also reaches InstallOrUninstallSelected,
    // which uninstalls it. With it off, a double click on an installed service does nothing.
    if (!service->IsInstalled() || auto_install) InstallOrUninstallSelected();
  }
}

}  // namespace vornik
