/*
 * Mirrors the paired-devices page's grid onto the bus, one object per pairing keyed by its address
 * text, and offers Delete on each. Grid changes and cell edits call sync_soon; Sync parses each
 * row's address, reuses objects still listed, announces new ones and drops the rest. Reload
 * refreshes the page and syncs at once. Delete selects the pairing's row and runs the page's
 * delete inside RunFlow.
 */
#include "dbusfront/pairing_objects.h"

#include "dbusfront/bus_names.h"
#include "platform/codepage.h"
#include "sdp/address.h"
#include "security/paired_devices_page.h"
#include "security/security_parts.h"

namespace vornik {
namespace {

// The page's columns.
constexpr int kNameCol = 0;
constexpr int kAddressCol = 1;

}  // namespace

PairingObjects::PairingObjects(BusContext& context)
    : context_(context), page_(context.models.security->PairedDevices()) {
  watched_.push_back(page_.SGPairedDevices.ObserveChanges(context_.sync_soon));
  watched_.push_back(page_.SGPairedDevices.ObserveCells([this](int, int) { context_.sync_soon(); }));
  Sync();
}

void PairingObjects::Sync() {
  const StringGrid& grid = page_.SGPairedDevices;
  std::map<std::string, std::unique_ptr<SnapshotObject>> kept;
  for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
    const std::optional<BD_ADDR> address = ParseAddressText(grid.Cell(kAddressCol, row));
    // Rows whose address does not parse are not exported.
    if (!address) continue;
    const std::string text = AddressText(*address);
    // Keyed by the text AddressText makes from the parsed address, so two spellings of one address
    // give one object and a later duplicate row is skipped.
    if (kept.contains(text)) continue;
    auto found = exported_.find(text);
    const bool fresh = found == exported_.end();
    std::unique_ptr<SnapshotObject> object =
        fresh ? MakePairing(text, BusContext::Path("pairing/" + DeviceSegment(*address)))
              : std::move(found->second);
    // What stays in exported_ after this loop are pairings no longer listed, destroyed when kept
    // replaces it.
    if (!fresh) exported_.erase(found);
    object->Update("Name", Cp1252ToUtf8(grid.Cell(kNameCol, row)));
    if (fresh) {
      object->Announce();
    } else {
      object->Flush();
    }
    kept.emplace(text, std::move(object));
  }
  exported_ = std::move(kept);
}

void PairingObjects::Reload() {
  page_.Refresh();
  // Syncs directly, so the objects match the refreshed page when Reload returns.
  Sync();
}

std::unique_ptr<SnapshotObject> PairingObjects::MakePairing(const std::string& address_text,
                                                            const std::string& path) {
  auto object = std::make_unique<SnapshotObject>(context_.connection, path,
                                                 BusContext::Interface("Pairing"));
  // The handler belongs to this object, so the raw pointer stays valid for as long as Delete can
  // be called on it.
  SnapshotObject* target = object.get();
  object->Object().registerMethod("Delete").onInterface(object->Interface()).implementedAs(
      [this, address_text, target] {
        Admit(context_, target->Object());
        Delete(address_text);
      });
  object->Declare("Address", address_text);
  // Declared empty; Sync fills it from the grid before the object is announced.
  object->Declare("Name", std::string());
  return object;
}

int PairingObjects::RowOf(const std::string& address_text) const {
  const StringGrid& grid = page_.SGPairedDevices;
  for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
    const std::optional<BD_ADDR> address = ParseAddressText(grid.Cell(kAddressCol, row));
    // Compares the texts made from parsed addresses, so the row matches however the grid spells
    // the address.
    if (address && AddressText(*address) == address_text) return row;
  }
  return -1;
}

void PairingObjects::Delete(const std::string& address_text) {
  const int row = RowOf(address_text);
  // SetRow selects the row that DeleteSelected acts on; a pairing not listed fails as NotFound.
  if (row < 0 || !page_.SGPairedDevices.SetRow(row)) Fail(NotFound());
  // The call is the user's yes to the page's question.
  CallDecisions decisions(/*confirm=*/true);
  RunFlow(context_, decisions, [&] {
    page_.DeleteSelected();
    // Done when no row lists the address any more.
    return RowOf(address_text) < 0;
  });
}

}  // namespace vornik
