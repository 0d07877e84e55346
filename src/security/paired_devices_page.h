#pragma once

#include "ui/button.h"
#include "ui/panel.h"
#include "ui/string_grid.h"
#include "ui/tab_sheet.h"

namespace vornik {

class TForm1;

// The page "Gekoppelte Geräte": the remote devices the driver holds a link key for (for the local
// adapter's address), with their stored names, and the deletion of a pairing after a question, so
// that the next connection asks for a PIN again. The list is read anew on every show of the page,
// after a deletion and at the end of the start-up.
//
// User-interface thread only; the main window outlives the page.
class PairedDevicesPage {
 public:
  // Inserts the page at its place among the main window's pages.
  explicit PairedDevicesPage(TForm1& form);

  PairedDevicesPage(const PairedDevicesPage&) = delete;
  PairedDevicesPage& operator=(const PairedDevicesPage&) = delete;

  TabSheet TSPairedDevices{"TSPairedDevices"};
  StringGrid SGPairedDevices{"SGPairedDevices"};
  Panel PPairedButtons{"PPairedButtons"};
  Button BDelete{"BDelete"};

  void Refresh();
  // The delete button: asks, then deletes the pairing of the current row.
  void DeleteSelected();

 private:
  TForm1& form_;
};

}  // namespace vornik
