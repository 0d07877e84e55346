#include "ui/accessibility.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>

#include "platform/codepage.h"
#include "ui/animate.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/spin_edit.h"
#include "ui/status_bar.h"
#include "ui/string_grid.h"
#include "ui/tab_sheet.h"
#include "ui/tree_view.h"

namespace vornik {
namespace {

// Tops this close count as one line (a label and its field are drawn a few pixels apart).
constexpr int kLineTolerance = 8;
// A label above a field ends at most this far above it and starts at most this far to its left.
constexpr int kAboveGap = 20;
constexpr int kAboveIndent = 40;
// The height of a one-line label whose height is not known yet.
constexpr int kLabelLineHeight = 13;

struct Candidate {
  const Label* label;
  bool beside;
  int distance;
};

std::optional<Candidate> LabelPosition(const Label& label, const Rect& field) {
  const Rect& b = label.Bounds();
  const int label_bottom = b.top + std::max(b.height, kLabelLineHeight);
  if (b.left < field.left && b.top >= field.top - kLineTolerance / 2 && b.top < field.top + field.height) {
    return Candidate{&label, true, field.left - b.left};
  }
  const int gap = field.top - label_bottom;
  if (gap >= -2 && gap <= kAboveGap && b.left <= field.left + kLineTolerance &&
      field.left - b.left <= kAboveIndent) {
    return Candidate{&label, false, gap};
  }
  return std::nullopt;
}

// The visible label beside `control` that names it, or none.
const Label* LabelBeside(const Control& control) {
  const Container* parent = control.Parent();
  if (parent == nullptr) return nullptr;
  std::optional<Candidate> best;
  for (const Control* sibling : parent->Children()) {
    const auto* label = dynamic_cast<const Label*>(sibling);
    if (label == nullptr || !label->Visible() || label->Caption().empty()) continue;
    const std::optional<Candidate> candidate = LabelPosition(*label, control.Bounds());
    if (!candidate) continue;
    if (!best || (candidate->beside && !best->beside) ||
        (candidate->beside == best->beside && candidate->distance < best->distance)) {
      best = candidate;
    }
  }
  return best ? best->label : nullptr;
}

// What the control is, in the words of the program's German user interface.
std::string KindName(const Control& control) {
  if (dynamic_cast<const StringGrid*>(&control) != nullptr) return "Tabelle";
  if (dynamic_cast<const TreeView*>(&control) != nullptr) return "Baumansicht";
  if (dynamic_cast<const SpinEdit*>(&control) != nullptr) return "Zahlenfeld";
  if (dynamic_cast<const ComboBox*>(&control) != nullptr) return "Auswahlfeld";
  if (dynamic_cast<const Edit*>(&control) != nullptr) return "Eingabefeld";
  if (dynamic_cast<const Button*>(&control) != nullptr) return Ansi("Schaltfläche");
  if (dynamic_cast<const PageControl*>(&control) != nullptr) return "Registerkarten";
  if (dynamic_cast<const StatusBar*>(&control) != nullptr) return "Statuszeile";
  if (dynamic_cast<const Image*>(&control) != nullptr) return "Bild";
  if (dynamic_cast<const Animate*>(&control) != nullptr) return "Animation";
  return {};
}

// A caption as it is spoken: the '&' that marks a shortcut letter is not read, "&&" is one '&'.
std::string Spoken(const std::string& caption) {
  std::string spoken;
  spoken.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    spoken += caption[i];
  }
  return spoken;
}

// The caption of the nearest page, group or window around `control`.
std::string PlaceName(const Control& control) {
  for (const Container* parent = control.Parent(); parent != nullptr; parent = parent->Parent()) {
    const auto* panel = dynamic_cast<const Panel*>(parent);
    const bool named_place = dynamic_cast<const TabSheet*>(parent) != nullptr ||
                             (panel != nullptr && panel->Style() == PanelStyle::kGroupBox) ||
                             parent->Parent() == nullptr;
    if (named_place && !parent->Caption().empty()) return Spoken(parent->Caption());
  }
  return {};
}

}  // namespace

std::string AccessibleName(const Control& control) {
  if (!control.SpokenName().empty()) return control.SpokenName();
  // The status line's role says what it is; a screen reader reads it for what it says now.
  if (const auto* status = dynamic_cast<const StatusBar*>(&control); status != nullptr && !status->SimpleText().empty()) {
    return status->SimpleText();
  }
  if (!control.Caption().empty()) return Spoken(control.Caption());
  if (const Label* label = LabelBeside(control)) return Spoken(label->Caption());
  std::string kind = KindName(control);
  if (kind.empty()) return {};
  const std::string place = PlaceName(control);
  return place.empty() ? kind : kind + " " + place;
}

std::string ColumnHeaderName(const StringGrid& grid, int col) {
  std::string name;
  for (int row = 0; row < grid.FixedRows(); ++row) {
    const std::string& line = grid.Cell(col, row);
    if (line.empty()) continue;
    if (!name.empty()) name += ' ';
    name += line;
  }
  return name;
}

std::vector<Control*> ReadingOrder(const Container& container) {
  std::vector<Control*> order = container.Children();
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->Bounds().top < b->Bounds().top; });
  auto line_start = order.begin();
  while (line_start != order.end()) {
    const int top = (*line_start)->Bounds().top;
    const auto line_end = std::find_if(line_start, order.end(), [top](const Control* c) {
      return c->Bounds().top - top >= kLineTolerance;
    });
    std::stable_sort(line_start, line_end,
                     [](const Control* a, const Control* b) { return a->Bounds().left < b->Bounds().left; });
    line_start = line_end;
  }
  return order;
}

}  // namespace vornik
