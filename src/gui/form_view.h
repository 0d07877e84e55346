#pragma once

#include <QWidget>

#include "gui/control_view.h"
#include "ui/form.h"

namespace vornik {

// The window of a Form with the views of its controls at their bounds. The window follows the
// model: title, size and position, limits, visibility, enabled state, active control. The user's moving and resizing, the close button, Enter and Escape go to the
// model.
//
// A view must not outlive its form unless the form is destroyed first: then the window hides
// and stays inert. A view made with Attach deletes itself when its form goes.
class FormView final : public QWidget {
 public:
  explicit FormView(Form& model, ViewContext context = {});
  ~FormView() override;

  // Makes a view that lives exactly as long as `model` (a modeless window of the program).
  static FormView* Attach(Form& model, ViewContext context = {});
  // The view that shows `model`, or none.
  static FormView* Find(const Form& model);

  Form* Model() const { return model_; }

  // While a modal run or a message box keeps the user from this window (ModalBlock), it takes
  // no input whatever its model says; afterwards it follows the model again.
  void SetBlocked(bool blocked);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refresh();
  void ApplyWindowFlags();
  void ReportBounds();
  void ModelDestroyed();
  // The width at which every page tab of the window shows at once, so that no user has to scroll
  // through the pages; never wider than the screen.
  int WidthForAllTabs() const;

  Form* model_;
  ChildViews children_;
  bool syncing_ = false;
  bool placed_ = false;
  bool delete_with_model_ = false;
  bool blocked_ = false;
  Subscription subscription_;
  Subscription front_subscription_;
  Subscription destruction_subscription_;
};

}  // namespace vornik
