/*
 * Mirrors the window's own-services grid onto the bus, one object per port, and drives the page's
 * install and uninstall buttons for bus calls. Grid changes and cell edits call sync_soon, and
 * Sync rebuilds the port-to-object map from the rows, reusing objects whose port remains, creating
 * and announcing new ones and dropping the rest. Install and Uninstall check that their button is
 * enabled, then click it inside RunFlow with a CallDecisions that answers what the click opens.
 * Each flow's lambda judges the result by looking the port up in the grid again.
 */
#include "dbusfront/own_service_objects.h"

#include <algorithm>

#include "dbusfront/bus_names.h"
#include "ownservices/ask_own_service.h"
#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "shell/form1.h"

namespace vornik {
namespace {

// The page's columns.
constexpr int kPortCol = 0;
constexpr int kServiceCol = 1;

// The index of the item whose text up to its first blank is `port`, -1 when none.
int ItemOfPort(const std::vector<std::string>& items, const std::string& port) {
  // Only the text before the first blank is compared, whole: "COM1" does not match an item "COM10
  // …"; an item without a blank gives npos to substr, which then takes the whole item.
  const auto found = std::ranges::find_if(
      items, [&](const std::string& item) { return item.substr(0, item.find(' ')) == port; });
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

}  // namespace

OwnServiceObjects::OwnServiceObjects(BusContext& context) : context_(context) {
  StringGrid& grid = context_.models.form->SGOwnServices;
  // Both whole-grid changes and single cell edits schedule a sync; the Sync below exports the rows
  // already present.
  watched_.push_back(grid.ObserveChanges(context_.sync_soon));
  watched_.push_back(grid.ObserveCells([this](int, int) { context_.sync_soon(); }));
  Sync();
}

void OwnServiceObjects::Sync() {
  const StringGrid& grid = context_.models.form->SGOwnServices;
  std::map<std::string, std::unique_ptr<SnapshotObject>> kept;
  for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
    const std::string& port = grid.Cell(kPortCol, row);
    // Rows whose port is not a valid path segment stay off the bus, and a later row with a port
    // already seen is skipped, so the first row wins.
    if (!IsPortSegment(port) || kept.contains(port)) continue;
    auto found = exported_.find(port);
    const bool fresh = found == exported_.end();
    std::unique_ptr<SnapshotObject> object = fresh ? MakeOwnService(port) : std::move(found->second);
    // Taking the object out leaves in exported_ only ports no longer listed; they are destroyed
    // when exported_ is replaced by kept.
    if (!fresh) exported_.erase(found);
    object->Update("Service", Cp1252ToUtf8(grid.Cell(kServiceCol, row)));
    // A new object is announced with its service already set; a reused one only flushes the
    // update.
    if (fresh) {
      object->Announce();
    } else {
      object->Flush();
    }
    kept.emplace(port, std::move(object));
  }
  exported_ = std::move(kept);
}

std::unique_ptr<SnapshotObject> OwnServiceObjects::MakeOwnService(const std::string& port) {
  auto object = std::make_unique<SnapshotObject>(
      context_.connection, BusContext::Path("ownservice/" + port),
      BusContext::Interface("OwnService"));
  // The handler belongs to the object it is registered on, so the raw pointer is captured instead
  // of the unique_ptr that moves between maps.
  SnapshotObject* target = object.get();
  object->Object()
      .registerMethod("Uninstall")
      .onInterface(object->Interface())
      .withInputParamNames("options")
      .implementedAs([this, port, target](const std::map<std::string, sdbus::Variant>& options) {
        Admit(context_, target->Object());
        Uninstall(port, options);
      });
  object->Declare("Name", port);
  object->Declare("DevicePath", DevicePath(context_.root, port).string());
  // Declared empty; Sync fills it from the grid before the object is announced.
  object->Declare("Service", std::string());
  return object;
}

int OwnServiceObjects::RowOf(const std::string& port) const {
  const StringGrid& grid = context_.models.form->SGOwnServices;
  for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
    if (grid.Cell(kPortCol, row) == port) return row;
  }
  return -1;
}

std::tuple<std::string, bool> OwnServiceObjects::Install(const std::map<std::string, sdbus::Variant>& options) {
  const std::optional<std::string> wanted = CallOption<std::string>(options, "Port");
  const std::optional<std::string> type = CallOption<std::string>(options, "Type");
  const std::optional<std::string> description = CallOption<std::string>(options, "Description");
  // Each option may be omitted; Confirm defaults to false, and a given option of the wrong type
  // fails in CallOption.
  const bool confirm = CallOption<bool>(options, "Confirm").value_or(false);
  // Port and Description are checked before the window is touched, so bad input fails with no
  // dialog shown.
  if (wanted && !IsPortSegment(*wanted)) Fail(InvalidArgs("Port"));
  std::optional<std::string> ansi_description;
  if (description) {
    ansi_description = Utf8ToCp1252(*description);
    if (!ansi_description) Fail(InvalidArgs("Description"));
  }
  TForm1& form = *context_.models.form;
  // A disabled button means the window would not start an install now.
  if (!form.BInstallOwn.Enabled()) Fail(NotPossible());

  std::optional<BusError> refused;
  std::string port;
  // The handler answers the dialog shown during the flow; any form that is not the own-service
  // dialog is cancelled.
  CallDecisions decisions(confirm, [&](Form& shown) {
    auto* dialog = dynamic_cast<TFAskOwnService*>(&shown);
    if (dialog == nullptr) return static_cast<int>(MsgResult::kCancel);
    // Shown and hidden within the call, so that it offers its ports as on every show.
    dialog->Show();
    // Hides the dialog on every return path, the refusals below included.
    struct HideAfter {
      Form& form;
      ~HideAfter() { form.Hide(); }
    } hide_after{*dialog};
    // A disabled OK means the dialog offers nothing to install, which counts as cancelled.
    if (!dialog->BOK.Enabled()) return static_cast<int>(MsgResult::kCancel);
    if (wanted) {
      const int item = ItemOfPort(dialog->CBCOM.Items(), *wanted);
      if (item < 0) {
        // A port missing from the dialog's list is stored in refused and raised after the click
        // returns, instead of failing inside the dialog.
        refused = InvalidArgs("Port");
        return static_cast<int>(MsgResult::kCancel);
      }
      dialog->CBCOM.SetItemIndex(item);
    }
    if (type) {
      const std::vector<std::string>& types = dialog->RGUUID.Items();
      // Type must equal one of the dialog's radio items exactly.
      const auto found = std::ranges::find(types, *type);
      if (found == types.end()) {
        refused = InvalidArgs("Type");
        return static_cast<int>(MsgResult::kCancel);
      }
      dialog->RGUUID.SetItemIndex(static_cast<int>(found - types.begin()));
    }
    if (ansi_description) dialog->EDescription.SetText(*ansi_description);
    // Read before OK, while the dialog still holds the choice.
    port = dialog->ChosenPort();
    dialog->BOK.Click();
    return static_cast<int>(MsgResult::kOk);
  });
  RunFlow(context_, decisions, [&] {
    form.BInstallOwn.Click();
    // Raised only here, once the dialog has been cancelled and the click has returned.
    if (refused) Fail(*refused);
    // True only when a port was chosen and the grid now lists it; a cancelled dialog leaves port
    // empty.
    return !port.empty() && RowOf(port) >= 0;
  });
  // The one box of an install that went through is the window's note that no application was
  // started on the port, telling the user to open it from one.
  return {port, !decisions.Outcome().has_value()};
}

void OwnServiceObjects::Uninstall(const std::string& port,
                                  const std::map<std::string, sdbus::Variant>& options) {
  const bool confirm = CallOption<bool>(options, "Confirm").value_or(false);
  TForm1& form = *context_.models.form;
  const int row = RowOf(port);
  // SetRow selects the port's row for the Deinstallieren button; a port not listed or a row that
  // cannot be selected fails as NotFound.
  if (row < 0 || !form.SGOwnServices.SetRow(row)) Fail(NotFound());
  // A disabled button means the window would not uninstall now.
  if (!form.BDeinstall.Enabled()) Fail(NotPossible());
  CallDecisions decisions(confirm);
  RunFlow(context_, decisions, [&] {
    form.BDeinstall.Click();
    // Done when the port's row is gone from the grid.
    return RowOf(port) < 0;
  });
}

}  // namespace vornik
