/*
 * Shows a StringGrid in a read-only QTableView. StringGridItemModel exposes only the non-fixed
 * cells as table items; the fixed rows become the column headers' text and the fixed columns the
 * row headers' text. StringGridView copies the grid's shape, column widths and current cell into
 * Qt on each model change. It hands the user's cell moves, column resizes, double clicks and Enter
 * back to the grid, and syncing_ keeps its own updates from being taken for the user's.
 */
#include "gui/string_grid_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringList>
#include <algorithm>
#include <iterator>

#include "gui/control_view.h"
#include "gui/qt_text.h"
#include "ui/accessibility.h"

namespace vornik {

StringGridItemModel::StringGridItemModel(StringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
  // Only single-cell changes arrive here; changes of shape reach Qt through Reset, which the view
  // calls.
  subscription_ = grid_.ObserveCells([this](int col, int row) { CellChanged(col, row); });
}

int StringGridItemModel::rowCount(const QModelIndex& parent) const {
  // A flat table: items have no children. A grid of 10 rows with 1 fixed shows 9 rows.
  return parent.isValid() ? 0 : grid_.RowCount() - grid_.FixedRows();
}

int StringGridItemModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.ColCount() - grid_.FixedCols();
}

QVariant StringGridItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // View indexes are shifted past the fixed area, so view cell (0,0) is grid cell (FixedCols,
  // FixedRows).
  return ToQt(grid_.Cell(index.column() + grid_.FixedCols(), index.row() + grid_.FixedRows()));
}

QVariant StringGridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  QStringList lines;
  // A column header draws the cells of all fixed rows, one per line: with two fixed rows holding
  // "Name" and "Typ" it shows "Name" over "Typ". Its spoken text comes from ColumnHeaderName.
  if (orientation == Qt::Horizontal) {
    const int col = section + grid_.FixedCols();
    const QString spoken = ToQt(ColumnHeaderName(grid_, col));
    // Qt speaks the drawn text where the spoken one is empty: a header without text draws none.
    if (role == Qt::AccessibleTextRole || spoken.isEmpty()) return spoken;
    for (int row = 0; row < grid_.FixedRows(); ++row) lines.push_back(ToQt(grid_.Cell(col, row)));
    return lines.join('\n');
  }
  // Row headers have no separate spoken text; they draw the fixed columns' cells joined by spaces.
  if (role != Qt::DisplayRole) return {};
  for (int col = 0; col < grid_.FixedCols(); ++col) lines.push_back(ToQt(grid_.Cell(col, section + grid_.FixedRows())));
  return lines.join(' ');
}

Qt::ItemFlags StringGridItemModel::flags(const QModelIndex& index) const {
  // Items are never editable; only selection and enabling are offered.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void StringGridItemModel::Reset() {
  beginResetModel();
  endResetModel();
}

// With 1 fixed row and 1 fixed column, cell (3,0) updates column header 2, cell (0,5) updates row
// header 4, and the corner (0,0) gives negative view indexes, so nothing is emitted.
void StringGridItemModel::CellChanged(int col, int row) {
  const int view_col = col - grid_.FixedCols();
  const int view_row = row - grid_.FixedRows();
  if (row < grid_.FixedRows() && view_col >= 0) {
    emit headerDataChanged(Qt::Horizontal, view_col, view_col);
  } else if (col < grid_.FixedCols() && view_row >= 0) {
    emit headerDataChanged(Qt::Vertical, view_row, view_row);
  } else if (view_col >= 0 && view_row >= 0) {
    const QModelIndex cell = index(view_row, view_col);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
  }
}

StringGridView::StringGridView(StringGrid& model, QWidget& parent)
    : QTableView(&parent), model_(model), items_(model) {
  BindControl(*this, model_);
  setModel(&items_);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  // A user's move goes to the grid first; Refresh then shows the cell the grid actually chose.
  // Moves made by Refresh itself are ignored.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (syncing_ || !current.isValid()) return;
    model_.SelectCellByUser(current.column() + model_.FixedCols(), current.row() + model_.FixedRows());
    Refresh();
  });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (syncing_) return;
    // The header's pixel width is converted to design units before it is stored.
    model_.SetColWidthByUser(section + model_.FixedCols(), ViewScale().ToDesignX(size));
    Refresh();
  });
  connect(this, &QTableView::doubleClicked, this, [this] { model_.DblClickByUser(); });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
  // Enter stands for a double click only when the grid has a double-click handler; otherwise the
  // table handles the key.
  if (IsEnterKey(*event) && model_.on_dbl_click) {
    model_.DblClickByUser();
    return;
  }
  QTableView::keyPressEvent(event);
}

void StringGridView::Refresh() {
  // Set for the whole refresh, so the section resizes and the current-index change below are not
  // taken for user actions.
  syncing_ = true;
  ShowControlState(*this, model_);
  const int shape[4] = {model_.ColCount(), model_.RowCount(), model_.FixedCols(), model_.FixedRows()};
  // The model is reset only when a count changes, so plain cell edits keep the view's scroll
  // position and selection.
  if (!std::equal(std::begin(shape), std::end(shape), std::begin(shape_))) {
    std::copy(std::begin(shape), std::end(shape), std::begin(shape_));
    items_.Reset();
  }
  horizontalHeader()->setVisible(model_.FixedRows() > 0);
  verticalHeader()->setVisible(model_.FixedCols() > 0);
  horizontalHeader()->setSectionResizeMode(model_.ColSizing() ? QHeaderView::Interactive : QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  const DesignScale scale = ViewScale();
  verticalHeader()->setDefaultSectionSize(scale.ToViewY(model_.DefaultRowHeight()));
  for (int col = model_.FixedCols(); col < model_.ColCount(); ++col) {
    // Section widths come from the grid's design units scaled to the view.
    horizontalHeader()->resizeSection(col - model_.FixedCols(), scale.ToViewX(model_.ColWidth(col)));
  }
  const QModelIndex current = items_.index(model_.Row() - model_.FixedRows(), model_.Col() - model_.FixedCols());
  // Set only when it differs, which avoids needless selection signals.
  if (current != currentIndex() || !selectionModel()->isSelected(current)) {
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
  }
  syncing_ = false;
}

QItemSelectionModel::SelectionFlags StringGridView::selectionCommand(const QModelIndex&, const QEvent*) const {
  // Clicks and keys move only the current index. The selection is redrawn by Refresh with
  // ClearAndSelect once the grid has taken the move, so the highlighted cell is always the grid's
  // own.
  return QItemSelectionModel::NoUpdate;
}

}  // namespace vornik
