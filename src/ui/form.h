#pragma once

#include <functional>
#include <string>

#include "ui/container.h"

namespace vornik {

// A window's border: sizeable by the user, or a dialog of fixed size. Windows show only the
// system menu among the title bar's icons.
enum class BorderStyle { kSizeable, kDialog };
// Where a window appears when first shown: at its bounds, or centred on the screen.
enum class FormPosition { kDesigned, kScreenCenter };
// What closing a modeless window does: nothing, hide it, or hide it and ask its owner to free it.
enum class CloseAction { kNone, kHide, kFree };

// Limits of a window's client size; 0 is no limit.
struct Constraints {
  int min_width = 0;
  int min_height = 0;
  int max_width = 0;
  int max_height = 0;
  bool operator==(const Constraints&) const = default;
};

// A window or dialog: its controls, title (Caption()), bounds and limits, visibility, active
// control and modal result. A form class of the program derives from it and holds its controls
// as members. Width and height are those of the client area. A form starts hidden.
//
// User-interface thread only. Handlers of show, hide and close must not destroy the form; a form
// that should go away closes with CloseAction::kFree and is freed by its owner in on_release.
class Form : public Container {
 public:
  explicit Form(std::string name = {}) : Container(std::move(name)) { Hide(); }
  ~Form() override { destroyed_.Emit(); }

  using Container::Add;
  using Container::Insert;
  using Container::Remove;

  const Constraints& GetConstraints() const { return constraints_; }
  // Also brings the current bounds within the limits.
  void SetConstraints(const Constraints& constraints);
  BorderStyle GetBorderStyle() const { return border_style_; }
  void SetBorderStyle(BorderStyle style);
  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition position);
  bool StaysOnTop() const { return stays_on_top_; }
  void SetStaysOnTop(bool on_top);
  // Whether a modal run or a message box that begins while this window exists keeps the user
  // from it until it ends, as it does every window by default. A window that answers a request
  // of the driver says no: its answer is awaited whatever else is open.
  bool BlockedByModalRuns() const { return blocked_by_modal_runs_; }
  void SetBlockedByModalRuns(bool blocked) { blocked_by_modal_runs_ = blocked; }

  // The control in this window that has or gets the keyboard focus, or none.
  Control* ActiveControl() const;
  void SetActiveControl(Control* control);
  // Asks the view to raise the window above others and activate it.
  void BringToFront() const { front_requests_.Emit(); }
  [[nodiscard]] Subscription ObserveFrontRequests(std::function<void()> slot) {
    return front_requests_.Connect(std::move(slot));
  }

  // Called when the form is destroyed (its derived part and its controls are gone by then).
  [[nodiscard]] Subscription ObserveDestruction(std::function<void()> slot) {
    return destroyed_.Connect(std::move(slot));
  }

  // Closing by the title bar, the keyboard or the program. A modal window gets the modal result
  // kCancel. Otherwise on_close_query may refuse, and on_close chooses the action (kHide unless
  // it changes it).
  void Close();

  // A modal run ends once the modal result is not 0 (a MsgResult value or the form's own).
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result);
  bool IsModal() const { return modal_; }
  // For UiServices::RunModal: starts a modal run (result 0, window shown).
  void BeginModal();
  // For UiServices::RunModal, whenever the modal result is not 0: asks on_close_query and on_close;
  // when they agree the run ends and the window hides (true). Else the result is back at 0.
  bool TryEndModal();
  // For UiServices::RunModal: ends the run whatever the handlers say (the program is ending).
  void EndModal(int result);

  // User input: Enter and Escape click the default and the cancel button, if one shows and is
  // enabled; true when a button took the key.
  bool PressEnterByUser();
  bool PressEscapeByUser();

  std::function<void()> on_show;
  std::function<void()> on_hide;
  std::function<void(bool& can_close)> on_close_query;
  std::function<void(CloseAction& action)> on_close;
  std::function<void()> on_release;

 protected:
  bool IsWindow() const override { return true; }
  Rect Constrain(const Rect& bounds) const override;
  void ShowingChanged(bool showing) override;

 private:
  bool CloseAllowed(CloseAction& action);

  Constraints constraints_;
  BorderStyle border_style_ = BorderStyle::kSizeable;
  FormPosition position_ = FormPosition::kDesigned;
  bool stays_on_top_ = false;
  bool blocked_by_modal_runs_ = true;
  Control* active_control_ = nullptr;
  int modal_result_ = 0;
  bool modal_ = false;
  Signal<> front_requests_;
  Signal<> destroyed_;
};

}  // namespace vornik
