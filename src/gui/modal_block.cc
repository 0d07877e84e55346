#include "gui/modal_block.h"

#include <QApplication>

#include "gui/form_view.h"

namespace vornik {
namespace {

// A form's window keeps its model's enabled state apart from the block; other windows (a box
// under a box, a menu) have only Qt's.
void Block(QWidget& window, bool blocked) {
  if (auto* form = dynamic_cast<FormView*>(&window)) {
    form->SetBlocked(blocked);
  } else {
    window.setEnabled(!blocked);
  }
}

bool AnswersWhateverIsOpen(const QWidget& window) {
  const auto* form = dynamic_cast<const FormView*>(&window);
  return form != nullptr && form->Model() != nullptr && !form->Model()->BlockedByModalRuns();
}

}  // namespace

ModalBlock::ModalBlock(const QWidget* running) : active_(QApplication::activeWindow()) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // A window that takes no input already is left to whoever disabled it.
    if (window == running || !window->isEnabled() || AnswersWhateverIsOpen(*window)) continue;
    Block(*window, true);
    blocked_.emplace_back(window);
  }
}

ModalBlock::~ModalBlock() {
  for (const QPointer<QWidget>& window : blocked_) {
    if (!window.isNull()) Block(*window, false);
  }
  if (!active_.isNull() && active_->isVisible() && active_->isEnabled()) active_->activateWindow();
}

}  // namespace vornik
