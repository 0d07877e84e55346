/*
 * Keeps the remote-services grid, its two buttons and the list of entries in step. Row 0 is the
 * header and row_count_ counts it too, so 1 means empty; each add or removal changes the grid, the
 * entries and the count together. Removals go through RowRemoved, which switches both buttons off
 * once the count falls back to 1, and the next add switches them on again. The device column shows
 * an address until RefreshDeviceNames finds a name for it.
 */
#include "ports/remote_services.h"

#include <algorithm>
#include <memory>

#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "ports/change_security_settings.h"
#include "ports/port_seams.h"
#include "portrecord/record_from_port.h"
#include "sdp/address.h"
#include "ui/button.h"
#include "ui/string_grid.h"
#include "ui/ui_services.h"

namespace vornik {

TRemoteServices::TRemoteServices(StringGrid& grid, Button& uninstall_button,
                                 Button& properties_button, int screen_width)
    : TServices(grid, uninstall_button, screen_width), properties_button_(properties_button) {
  // Nothing to show the properties of while the table is empty.
  properties_button_.SetEnabled(false);
  grid_.SetCell(0, 0, "vCOM");
  grid_.SetCell(1, 0, "Dienstname");
  grid_.SetCell(2, 0, Ansi("Gerätename"));
  grid_.SetSpokenName("Fremde Dienste");
}

// Removing first keeps one row per port; for a port not yet listed it returns false and leaves the
// count alone.
void TRemoteServices::AddRemoteService(const TvCOMInfo& record) {
  RemoveRemoteService(record.PORTNAME);
  // With the table empty (count 1, a grid of header plus one blank row) the first add makes the
  // count 2 and fills row 1, the blank one.
  ++row_count_;
  grid_.SetRowCount(row_count_);
  if (!primary_button_.Enabled()) {
    primary_button_.SetEnabled(true);
    properties_button_.SetEnabled(true);
  }
  const int row = row_count_ - 1;
  grid_.SetCell(0, row, record.PORTNAME);
  grid_.SetCell(1, row, record.ServiceName);
  // Without a device description the address is shown, which RefreshDeviceNames replaces once the
  // device list knows a name for it.
  grid_.SetCell(2, row,
                record.DeviceDesc.empty() ? AddressText(record.BD_ADDR) : record.DeviceDesc);
  entries_.push_back({record.PORTNAME, record});
}

bool TRemoteServices::RemoveRemoteService(std::string_view port) {
  // The count and the entries change only when a grid row was actually deleted.
  if (!DeleteRowOfPort(port)) return false;
  RowRemoved(port);
  return true;
}

std::string TRemoteServices::RemoveSelected() {
  std::string port = SelectedPort();
  // The blank row of an empty table has no port, so nothing is removed and the count stays.
  if (port.empty()) return port;
  DeleteRow(grid_.Row());
  RowRemoved(port);
  return port;
}

void TRemoteServices::RowRemoved(std::string_view port) {
  if (auto it = std::find_if(entries_.begin(), entries_.end(),
                             [port](const TServiceInfo& entry) { return entry.port_name == port; });
      it != entries_.end()) {
    entries_.erase(it);
  }
  // Decremented even when no entry matched the port, since a grid row was deleted either way.
  --row_count_;
  if (row_count_ == 1) {
    primary_button_.SetEnabled(false);
    properties_button_.SetEnabled(false);
  }
}

bool TRemoteServices::HasServicesOf(const BD_ADDR& address) const {
  return std::any_of(entries_.begin(), entries_.end(), [&address](const TServiceInfo& entry) {
    return entry.service.BD_ADDR == address;
  });
}

std::string TRemoteServices::PortOfService(const BD_ADDR& address, const SDPRecord& record) const {
  for (const TServiceInfo& entry : entries_) {
    if (entry.service.BD_ADDR != address) continue;
    // The installed service's SDP record is rebuilt from its stored info; a null result cannot be
    // compared and is skipped, and the first match wins.
    const std::unique_ptr<SDPRecord> installed = RecordFromPort(entry.service);
    if (installed && SameRecord(*installed, record)) return entry.port_name;
  }
  return {};
}

void TRemoteServices::RefreshDeviceNames(const DeviceNames& names) {
  for (int row = 1; row < grid_.RowCount(); ++row) {
    const std::optional<BD_ADDR> address = ParseAddressText(grid_.Cell(2, row));
    // Cells that already show a name do not parse as an address and keep it; an empty name leaves
    // the address too.
    if (!address) continue;
    if (std::string name = names.DeviceNameOf(*address); !name.empty()) {
      grid_.SetCell(2, row, std::move(name));
    }
  }
}

bool TRemoteServices::EditSecurity(TvCOMInfo& record, bool* authentication_on, OsSpecific& os,
                                   TFChangeSecuritySettings& dialog, UiServices& ui) {
  const std::string port = SelectedPort();
  // Cleared first so that nothing of an earlier record survives a failed read.
  record.Reset();
  if (port.empty() || !os.GetInstallInfo(port, &record)) return false;
  dialog.LoadFrom(record);
  ui.RunModal(dialog);
  if (!dialog.Accepted()) return false;
  *authentication_on = dialog.AuthenticationOn();
  return os.UpdateInstallInfo(port, record);
}

}  // namespace vornik
