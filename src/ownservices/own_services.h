#pragma once

#include <string>
#include <string_view>

#include "ports/port_seams.h"
#include "ports/services.h"
#include "portrecord/tvcom_info.h"

namespace vornik {

// The table of the page "Eigene Dienste": one row per own-service port (port, service). A new
// row starts the application configured for its service class; a port listed again only takes
// the new service text. Rows change only through the flows that install and uninstall.
//
// The grid, the button and `applications` outlive the table. User-interface thread only.
class TOwnServices final : public TServices, public OwnServiceTable {
 public:
  TOwnServices(StringGrid& grid, Button& uninstall_button, int screen_width,
               ApplicationStarter& applications);

  // `started` (when given) tells whether an application was started for a new row.
  void AddOwnService(const TvCOMInfo& record, bool* started);
  void AddOwnService(const TvCOMInfo& record) override { AddOwnService(record, nullptr); }
  // False when the port is not listed.
  bool RemoveOwnService(std::string_view port) override;
  // Removes the grid's current row and returns its port (empty for the blank row).
  std::string RemoveSelected();
  const TServices& Table() const override { return *this; }

  // Grid rows in use, the header row included: 1 when empty.
  int RowCount() const { return row_count_; }

 private:
  // One row fewer, and the button off once the table is empty.
  void RowRemoved();

  ApplicationStarter& applications_;
  int row_count_ = 1;
};

}  // namespace vornik
