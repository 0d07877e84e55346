/*
 * Builds the paired-devices tab in the main window's page control and fills its two-column grid
 * from the OS layer's list of pairings for the local adapter address. Refresh rebuilds the grid.
 * It runs each time the tab is shown and again after DeleteSelected has removed a pairing through
 * the same OS layer, so the grid and the delete button follow the last read. Without an OS layer
 * the list is empty and nothing can be deleted.
 */
#include "security/paired_devices_page.h"

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "sdp/address.h"
#include "shell/form1.h"

namespace vornik {
namespace {

constexpr int kPageIndex = 4;
constexpr int kNameCol = 0;
constexpr int kAddressCol = 1;

}  // namespace

PairedDevicesPage::PairedDevicesPage(TForm1& form) : form_(form) {
  TSPairedDevices.SetCaption(Ansi("Gekoppelte Geräte"));
  form_.PageControl1.InsertPage(TSPairedDevices, kPageIndex);

  PPairedButtons.SetBounds({0, 0, 558, 41});
  PPairedButtons.SetAlign(Align::kBottom);
  TSPairedDevices.Add(PPairedButtons);
  BDelete.SetBounds({8, 10, 75, 25});
  BDelete.SetCaption(Ansi("Löschen"));
  BDelete.SetEnabled(false);
  PPairedButtons.Add(BDelete);

  SGPairedDevices.SetBounds({0, 0, 558, 332});
  SGPairedDevices.SetAlign(Align::kClient);
  SGPairedDevices.SetDefaultRowHeight(16);
  SGPairedDevices.SetColCount(2);
  SGPairedDevices.SetRowCount(2);
  SGPairedDevices.SetFixedCols(0);
  SGPairedDevices.SetFixedRows(1);
  SGPairedDevices.SetColSizing(true);
  SGPairedDevices.SetColWidth(kNameCol, 128);
  SGPairedDevices.SetColWidth(kAddressCol, 480);
  SGPairedDevices.SetCell(kNameCol, 0, "Name");
  SGPairedDevices.SetCell(kAddressCol, 0, "Bluetooth Adresse");
  SGPairedDevices.SetSpokenName(Ansi("Gekoppelte Geräte"));
  // Only cells of the name column can be selected; DeleteSelected takes the current row and reads
  // the address from the other column of that row.
  SGPairedDevices.on_select_cell = [](int col, int /*row*/, bool& can_select) {
    can_select = col == kNameCol;
  };
  TSPairedDevices.Add(SGPairedDevices);

  // The list is read again each time the tab is shown, so it is never older than the last show.
  TSPairedDevices.on_show = [this] {
    Refresh();
    form_.SetHelpText(Ansi("Hier können Sie Koppelungen löschen"));
  };
  BDelete.on_click = [this] { DeleteSelected(); };
}

void PairedDevicesPage::Refresh() {
  std::vector<Pairing> pairings;
  // Without an OS layer the list stays empty and the grid shows only its blank row.
  if (OsSpecific* os = form_.GetOsSpecific()) pairings = os->ListPairings(form_.LocalAddress());
  // The driver names a pairing's key by the device's address; a key under another name is no
  // pairing the page could show or delete.
  std::erase_if(pairings, [](const Pairing& pairing) {
    return !ParseAddressText(pairing.address_text).has_value();
  });
  // Without a pairing the grid keeps one empty row below its header.
  SGPairedDevices.SetRowCount(static_cast<int>(pairings.size()) + 1 + (pairings.empty() ? 1 : 0));
  // The row count set above gives 4 rows for three pairings and 2 for none; the blank row 1 is
  // cleared here, as it may still hold a pairing from an earlier read.
  if (pairings.empty()) {
    SGPairedDevices.SetCell(kNameCol, 1, "");
    SGPairedDevices.SetCell(kAddressCol, 1, "");
  }
  for (std::size_t i = 0; i < pairings.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    SGPairedDevices.SetCell(kNameCol, row, pairings[i].name);
    SGPairedDevices.SetCell(kAddressCol, row, pairings[i].address_text);
  }
  // With only the blank row there is nothing to delete.
  BDelete.SetEnabled(!pairings.empty());
}

void PairedDevicesPage::DeleteSelected() {
  const int row = SGPairedDevices.Row();
  const std::string address = SGPairedDevices.Cell(kAddressCol, row);
  // The empty row of a list without pairings, or no current row: nothing to delete.
  if (row < 1 || address.empty()) return;
  std::string shown = SGPairedDevices.Cell(kNameCol, row);
  // A pairing without a stored name is asked about by its address.
  if (shown.empty()) shown = address;
  const MsgResult answer = form_.Ui().MessageBox(
      {.text = Ansi("Wollen Sie die Kopplung für \"") + shown + Ansi(" \" wirklich löschen?"),
       .caption = Ansi("Kopplung löschen"),
       .buttons = MsgButtons::kYesNo,
       .icon = MsgIcon::kQuestion});
  if (answer != MsgResult::kYes) return;
  // Without an OS layer nothing is deleted, yet the grid is still read again.
  if (OsSpecific* os = form_.GetOsSpecific()) os->DeletePairing(form_.LocalAddress(), address);
  Refresh();
}

}  // namespace vornik
