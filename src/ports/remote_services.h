#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/bd_addr.h"
#include "ports/services.h"
#include "portrecord/tvcom_info.h"
#include "sdp/sdp_record.h"

namespace vornik {

class Button;
class DeviceNames;
class OsSpecific;
class StringGrid;
class TFChangeSecuritySettings;
class UiServices;

// One installed remote service: its port and the record it was listed from.
struct TServiceInfo {
  std::string port_name;
  TvCOMInfo service;
};

// The table of the page "Fremde Dienste": one row per installed remote port (port, service,
// device) and, beside the grid, which device service each port belongs to. Rows change only
// through the flows that install and uninstall; the table is never re-read from the records.
//
// User-interface thread only; the grid and the buttons outlive the table.
class TRemoteServices final : public TServices {
 public:
  TRemoteServices(StringGrid& grid, Button& uninstall_button, Button& properties_button,
                  int screen_width);

  // Lists the record as the last row; a port already listed moves there.
  void AddRemoteService(const TvCOMInfo& record);
  // False when the port is not listed.
  bool RemoveRemoteService(std::string_view port);
  // Removes the grid's current row and returns its port (empty for the blank row).
  std::string RemoveSelected();
  bool HasServicesOf(const BD_ADDR& address) const;
  // The port on which the service of `address` that `record` describes is installed; empty when
  // none.
  std::string PortOfService(const BD_ADDR& address, const SDPRecord& record) const;
  // Device columns that show an address take the name the device list has learned since.
  void RefreshDeviceNames(const DeviceNames& names);
  // Reads the selected port's record into `record`, lets the user change its security and
  // stores it; true when it was stored. `authentication_on` tells whether the change switched
  // authentication on.
  bool EditSecurity(TvCOMInfo& record, bool* authentication_on, OsSpecific& os,
                    TFChangeSecuritySettings& dialog, UiServices& ui);

  int RowCount() const { return row_count_; }
  const std::vector<TServiceInfo>& Entries() const { return entries_; }

 private:
  // One row fewer, and the buttons off once the table is empty.
  void RowRemoved(std::string_view port);

  Button& properties_button_;
  int row_count_ = 1;
  std::vector<TServiceInfo> entries_;
};

}  // namespace vornik
