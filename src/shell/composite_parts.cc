/*
 * Keeps the subsystem parts in a vector it owns and passes each ShellParts call to them through
 * ForEach, in the order Add received them. Commands and driver messages reach every part. The
 * three queries walk the same order and stop at the first part that answers with a window, a
 * non-empty name or true. With no parts added, commands do nothing and queries give null, an empty
 * string or false.
 */
#include "shell/composite_parts.h"

#include <utility>

namespace vornik {

// Takes ownership; the part's place in parts_ fixes when it hears each call relative to the
// others. ForEach dereferences every entry, so a null part must not be added.
void CompositeParts::Add(std::unique_ptr<ShellParts> part) { parts_.push_back(std::move(part)); }

void CompositeParts::CreateDialogs() {
  ForEach([](ShellParts& part) { part.CreateDialogs(); });
}

// The first part that knows `section` wins and later parts are not asked, so of two parts claiming
// one section only the earlier one is reached.
Form* CompositeParts::LayoutWindow(std::string_view section) {
  for (const std::unique_ptr<ShellParts>& part : parts_) {
    if (Form* window = part->LayoutWindow(section)) return window;
  }
  return nullptr;
}

void CompositeParts::InitSearchState() {
  ForEach([](ShellParts& part) { part.InitSearchState(); });
}
void CompositeParts::ResetSearchState() {
  ForEach([](ShellParts& part) { part.ResetSearchState(); });
}
void CompositeParts::FreeSearchState() {
  ForEach([](ShellParts& part) { part.FreeSearchState(); });
}

// An empty string counts as no answer: with answers "", "Headset" and "Phone" the result is
// "Headset", and the third part is not asked.
std::string CompositeParts::DeviceName(const BD_ADDR& address) const {
  for (const std::unique_ptr<ShellParts>& part : parts_) {
    if (std::string name = part->DeviceName(address); !name.empty()) return name;
  }
  return {};
}

void CompositeParts::LoadSorting(SettingsStore& store) {
  ForEach([&store](ShellParts& part) { part.LoadSorting(store); });
}
void CompositeParts::SaveSorting(SettingsStore& store) {
  ForEach([&store](ShellParts& part) { part.SaveSorting(store); });
}
void CompositeParts::LoadPortRecords() {
  ForEach([](ShellParts& part) { part.LoadPortRecords(); });
}
void CompositeParts::SetSystemPorts(std::string_view ports) {
  ForEach([ports](ShellParts& part) { part.SetSystemPorts(ports); });
}
void CompositeParts::RefreshDeviceNames() {
  ForEach([](ShellParts& part) { part.RefreshDeviceNames(); });
}
void CompositeParts::StartUpdates() {
  ForEach([](ShellParts& part) { part.StartUpdates(); });
}
void CompositeParts::StopUpdates() {
  ForEach([](ShellParts& part) { part.StopUpdates(); });
}
void CompositeParts::LoadSettings(SettingsStore& store) {
  ForEach([&store](ShellParts& part) { part.LoadSettings(store); });
}
void CompositeParts::ReadSecurity() {
  ForEach([](ShellParts& part) { part.ReadSecurity(); });
}
void CompositeParts::EnableMasterRole() {
  ForEach([](ShellParts& part) { part.EnableMasterRole(); });
}
// All parts get the same three out-references, so each can read what an earlier part wrote and
// overwrite it; the caller sees what the last writing part left.
void CompositeParts::LoadDeviceType(const std::array<std::uint8_t, 3>& class_of_device,
                                    std::uint32_t& major, std::uint32_t& minor,
                                    std::uint32_t& services) {
  ForEach([&](ShellParts& part) { part.LoadDeviceType(class_of_device, major, minor, services); });
}
void CompositeParts::RefreshPairedDevices() {
  ForEach([](ShellParts& part) { part.RefreshPairedDevices(); });
}
void CompositeParts::HideSdpWindow() {
  ForEach([](ShellParts& part) { part.HideSdpWindow(); });
}

// True as soon as any part reports a visible test window.
bool CompositeParts::IsTestWindowVisible() const {
  for (const std::unique_ptr<ShellParts>& part : parts_) {
    if (part->IsTestWindowVisible()) return true;
  }
  return false;
}
// Capturing the span copies only the view, so every part reads the same bytes the caller holds.
void CompositeParts::HandleTestMessage(std::span<const std::uint8_t> message) {
  ForEach([message](ShellParts& part) { part.HandleTestMessage(message); });
}
void CompositeParts::DispatchResponse(std::span<const std::uint8_t> message) {
  ForEach([message](ShellParts& part) { part.DispatchResponse(message); });
}
void CompositeParts::SetStackActivity(bool active) {
  ForEach([active](ShellParts& part) { part.SetStackActivity(active); });
}
void CompositeParts::InquiryComplete(std::uint8_t status) {
  ForEach([status](ShellParts& part) { part.InquiryComplete(status); });
}
void CompositeParts::InquiryResult(std::span<const std::uint8_t> event) {
  ForEach([event](ShellParts& part) { part.InquiryResult(event); });
}
void CompositeParts::RemoteNameRequest(const std::optional<RemoteNameReply>& reply) {
  ForEach([&reply](ShellParts& part) { part.RemoteNameRequest(reply); });
}
void CompositeParts::RaisePinRequest(const BD_ADDR& address) {
  ForEach([&address](ShellParts& part) { part.RaisePinRequest(address); });
}
void CompositeParts::RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t value) {
  ForEach([&address, value](ShellParts& part) { part.RaiseAuthorizationRequest(address, value); });
}

}  // namespace vornik
