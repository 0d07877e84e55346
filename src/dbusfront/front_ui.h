#pragma once

#include <string>

#include "ui/ui_services.h"

namespace vornik {

// The program's Ui services with a second front end beside the window: boxes and modal runs go
// to the front end that decides now. That is the standing one (the window's, or the headless
// log) unless a bus call runs a flow, whose own decisions then answer, so that no box opens on a
// screen for what a script asked.
//
// User-interface thread only. `standing` outlives this object; a deciding one outlives its
// scope.
class FrontUi final : public UiServices {
 public:
  explicit FrontUi(UiServices& standing) : standing_(standing) {}

  MsgResult MessageBox(const MessageBoxSpec& box) override {
    if (deciding_ != nullptr) return deciding_->MessageBox(box);
    const Standing standing(*this);
    return standing_.MessageBox(box);
  }
  int RunModal(Form& form) override {
    if (deciding_ != nullptr) return deciding_->RunModal(form);
    const Standing standing(*this);
    return standing_.RunModal(form);
  }
  void Beep() override { Current().Beep(); }
  bool OpenUrl(const std::string& url) override { return Current().OpenUrl(url); }

  // True while the standing front end shows a box or runs a dialog, which waits in a loop of its
  // own: a flow of a bus call must not start then, as the window's flow holds the same dialogs
  // and tables half-way.
  bool StandingBusy() const { return standing_depth_ > 0; }
  // True while a bus call's flow decides (one that waits for the driver goes on after its call).
  bool Deciding() const { return deciding_ != nullptr; }

  // While the scope lives, `deciding` answers; scopes nest, the innermost answers.
  class Scope {
   public:
    Scope(FrontUi& ui, UiServices& deciding) : ui_(ui), outer_(ui.deciding_) {
      ui_.deciding_ = &deciding;
    }
    ~Scope() { ui_.deciding_ = outer_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    FrontUi& ui_;
    UiServices* outer_;
  };

 private:
  class Standing {
   public:
    explicit Standing(FrontUi& ui) : ui_(ui) { ++ui_.standing_depth_; }
    ~Standing() { --ui_.standing_depth_; }
    Standing(const Standing&) = delete;
    Standing& operator=(const Standing&) = delete;

   private:
    FrontUi& ui_;
  };

  UiServices& Current() const { return deciding_ != nullptr ? *deciding_ : standing_; }

  UiServices& standing_;
  UiServices* deciding_ = nullptr;
  int standing_depth_ = 0;
};

}  // namespace vornik
