// The program's own values in the settings store: the places of its windows, the column widths
// of the main window's tables, the help line, the version, and the special functions.

#include <string>

#include "shell/form1.h"

namespace vornik {
namespace {

constexpr std::string_view kMainSection = "MainWin";
constexpr std::string_view kSpecialSection = "SpecialFunctions";
constexpr std::string_view kSdpSection = "SDPWin2";

Rect ReadPlace(const SettingsStore& store, std::string_view section, const Rect& defaults) {
  return {store.ReadInteger(section, "WinLeft", defaults.left),
          store.ReadInteger(section, "WinTop", defaults.top),
          store.ReadInteger(section, "WinWidth", defaults.width),
          store.ReadInteger(section, "WinHeight", defaults.height)};
}

void WritePlace(SettingsStore& store, std::string_view section, const Rect& place) {
  store.WriteInteger(section, "WinTop", place.top);
  store.WriteInteger(section, "WinLeft", place.left);
  store.WriteInteger(section, "WinWidth", place.width);
  store.WriteInteger(section, "WinHeight", place.height);
}

std::string ColumnValue(std::string_view grid, int col) {
  return std::string(grid) + "Col" + std::to_string(col) + "Width";
}

struct GridColumns {
  StringGrid& grid;
  std::string_view value_prefix;
  int count;
  int fallbacks[3];
};

}  // namespace

Form* TForm1::LayoutWindow(const LayoutSlot& slot) {
  if (slot.section == kMainSection) return this;
  return parts_ ? parts_->LayoutWindow(slot.section) : nullptr;
}

void TForm1::LoadLayout() {
  SettingsStore store(services_.registry);
  // The settings' key, created where missing.
  store.Open();

  // Every window's place.
  for (LayoutSlot& slot : layout_) {
    slot.kept = ReadPlace(store, slot.section, slot.defaults);
    if (Form* window = LayoutWindow(slot)) window->SetBounds(slot.kept);
  }

  // The column widths of the service tables.
  const GridColumns grids[] = {{SGRemoteServices, "SGRemote", 3, {57, 217, 217}},
                               {SGOwnServices, "SGOwn", 2, {57, 400, 0}}};
  for (const GridColumns& columns : grids) {
    for (int col = 0; col < columns.count; ++col) {
      columns.grid.SetColWidth(col, store.ReadInteger(kMainSection, ColumnValue(columns.value_prefix, col),
                                                      columns.fallbacks[col]));
    }
  }

  // Widths of the active connections only once they were stored; the filler column is not
  // kept.
  if (store.ReadInteger(kMainSection, ColumnValue("SGPerformance", 0), 0) != 0) {
    for (int col = 0; col < SGPerformance.ColCount() - 1; ++col) {
      const std::string name = ColumnValue("SGPerformance", col);
      SGPerformance.SetColWidth(col, store.ReadInteger(kMainSection, name, 30));
      store.WriteInteger(kMainSection, name, SGPerformance.ColWidth(col));
    }
  }

  // The help texts of the pages.
  CBTabSheetHelp.SetChecked(store.ReadBool(kMainSection, "DummDoedelMode", true));
  Bevel1.SetVisible(CBTabSheetHelp.Checked());
  LTabSheetHelp.SetVisible(CBTabSheetHelp.Checked());

  // The special functions of a service technician.
  special_funcs_.AutoInstallOnPort = store.ReadString(kSpecialSection, "AutoInstallOnPort", "");
  special_funcs_.SkipTestConnection = store.ReadBool(kSpecialSection, "SkipTestConnection", false);
  if (special_funcs_.AnySet()) SetCaption(Caption() + " - SpecialFuncs enabled");

  // The subsystems' settings and sort orders.
  parts_->LoadSettings(store);
  parts_->LoadSorting(store);
}

void TForm1::StoreWinPos() {
  SettingsStore store(services_.registry);
  // Nothing is stored without the settings' key.
  if (!store.Open()) return;

  // Every window but the SDP window, which follows the sorting.
  const auto store_place = [&](LayoutSlot& slot) {
    if (const Form* window = LayoutWindow(slot)) slot.kept = window->Bounds();
    WritePlace(store, slot.section, slot.kept);
  };
  for (LayoutSlot& slot : layout_) {
    if (slot.section != kSdpSection) store_place(slot);
  }

  // The column widths of every table.
  for (int col = 0; col < 3; ++col) {
    store.WriteInteger(kMainSection, ColumnValue("SGRemote", col), SGRemoteServices.ColWidth(col));
  }
  for (int col = 0; col < 2; ++col) {
    store.WriteInteger(kMainSection, ColumnValue("SGOwn", col), SGOwnServices.ColWidth(col));
  }
  for (int col = 0; col < SGPerformance.ColCount() - 1; ++col) {
    store.WriteInteger(kMainSection, ColumnValue("SGPerformance", col), SGPerformance.ColWidth(col));
  }

  // The help texts' switch, and the version that stored all this.
  store.WriteBool(kMainSection, "DummDoedelMode", CBTabSheetHelp.Checked());
  store.WriteString("", "Version", version_text_);

  // The sort orders, and the SDP window's place, which follows them.
  if (parts_) parts_->SaveSorting(store);
  for (LayoutSlot& slot : layout_) {
    if (slot.section == kSdpSection) store_place(slot);
  }
}

}  // namespace vornik
