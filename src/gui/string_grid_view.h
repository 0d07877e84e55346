#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "ui/string_grid.h"

namespace vornik {

// Maps a StringGrid to Qt's item model: the fixed rows become the column headers (their texts
// one per line), the fixed columns the row headers, the rest the cells.
class StringGridItemModel final : public QAbstractTableModel {
 public:
  explicit StringGridItemModel(StringGrid& grid, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The grid's counts changed: the view starts afresh.
  void Reset();

 private:
  void CellChanged(int col, int row);

  StringGrid& grid_;
  Subscription subscription_;
};

// Shows a StringGrid; a clicked cell goes to StringGrid::SelectCellByUser (the current cell stays
// where the model says), a dragged column border to SetColWidthByUser, a double click to
// DblClickByUser.
class StringGridView final : public QTableView {
 public:
  StringGridView(StringGrid& model, QWidget& parent);

 protected:
  // Clicks and keys only move the current cell; the selection is the model's current cell.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  // Enter acts as a double click on the current cell, where the grid has a use for one.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();

  StringGrid& model_;
  StringGridItemModel items_;
  int shape_[4] = {-1, -1, -1, -1};  // columns, rows, fixed columns, fixed rows shown
  bool syncing_ = false;
  Subscription subscription_;
};

}  // namespace vornik
