/*
 * Keeps a QComboBox in step with a ComboBox model. Choosing an item or typing text goes to the
 * model, and the box is then redrawn from the model. Every change to the model redraws the whole
 * box: its items, selection, edit text and accessible names.
 */
#include "gui/combo_box_view.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

ComboBoxView::ComboBoxView(ComboBox& model, QWidget& parent) : QComboBox(&parent), model_(model) {
  BindControl(*this, model_);
  connect(this, &QComboBox::activated, this, [this](int index) {
    model_.SelectByUser(index);
    Refresh();
  });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void ComboBoxView::Refresh() {
  // Signals from the box stay blocked while it is rebuilt, so its own changes report nothing.
  const QSignalBlocker blocker(this);
  ShowControlState(*this, model_);
  const bool editable = model_.GetStyle() == ComboBox::Style::kDropDown;
  if (editable != isEditable()) {
    setEditable(editable);
    if (editable) {
      // The line edit exists only once the box is editable, so its signal is connected when the
      // box switches to editable.
      connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.SetTextByUser(FromQt(text));
        Refresh();
      });
    }
  }
  QStringList items;
  for (const std::string& item : model_.Items()) items.push_back(ToQt(item));
  QStringList shown;
  for (int i = 0; i < count(); ++i) shown.push_back(itemText(i));
  // The list is replaced only when its texts differ, so refreshes with the same items neither
  // clear nor refill the box.
  if (items != shown) {
    clear();
    addItems(items);
  }
  setCurrentIndex(model_.ItemIndex());
  // In a drop-down box the typed text may match no item, so it is set separately from the index.
  if (editable && currentText() != ToQt(model_.Text())) setEditText(ToQt(model_.Text()));
  // The field and the drop-down list are parts of the box: a screen reader names them as it.
  if (QLineEdit* edit = lineEdit()) edit->setAccessibleName(accessibleName());
  view()->setAccessibleName(accessibleName());
}

}  // namespace vornik
