/*
 * Keeps a Qt group box of radio buttons in step with a RadioGroup model. Model changes rebuild the
 * buttons or check them again, and a user's check goes to SelectByUser. Each button's id in the
 * QButtonGroup is its item index.
 */
#include "gui/radio_group_view.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/control_view.h"
#include "gui/qt_text.h"

namespace vornik {

RadioGroupView::RadioGroupView(RadioGroup& model, QWidget& parent) : QGroupBox(&parent), model_(model) {
  BindControl(*this, model_);
  new QVBoxLayout(this);
  // Toggled rather than clicked: a screen reader's toggle checks a button without a click.
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // The unchecked half of a switch is ignored, and so is a check of the item that is already
    // selected.
    if (!checked || id == model_.ItemIndex()) return;
    model_.SelectByUser(id);
    Refresh();
  });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void RadioGroupView::Refresh() {
  ShowControlState(*this, model_);
  setTitle(ToQt(model_.Caption()));
  const auto& items = model_.Items();
  const QList<QAbstractButton*> shown = buttons_.buttons();
  // Buttons are rebuilt only when the item count or some text differs, so a change of caption or
  // selection keeps the existing buttons.
  bool same = shown.size() == static_cast<qsizetype>(items.size());
  for (qsizetype i = 0; same && i < shown.size(); ++i) same = shown[i]->text() == ToQt(items[static_cast<std::size_t>(i)]);
  if (!same) {
    for (QAbstractButton* button : shown) {
      buttons_.removeButton(button);
      delete button;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto* button = new QRadioButton(ToQt(items[i]), this);
      buttons_.addButton(button, static_cast<int>(i));
      layout()->addWidget(button);
    }
  }
  // Blocking the group's signals keeps the checks below from coming back as user choices.
  const QSignalBlocker blocker(&buttons_);
  // An exclusive group cannot uncheck its last button; no choice needs the group loosened.
  buttons_.setExclusive(false);
  // When ItemIndex matches no id, for example -1, every button ends up unchecked.
  for (QAbstractButton* button : buttons_.buttons()) button->setChecked(buttons_.id(button) == model_.ItemIndex());
  buttons_.setExclusive(true);
}

}  // namespace vornik
