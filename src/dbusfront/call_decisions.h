#pragma once

#include <functional>
#include <optional>
#include <string>

#include "dbusfront/bus_error.h"
#include "ui/ui_services.h"

namespace vornik {

// The answers of one bus call to the boxes and dialogs of the flow it runs: no box appears.
// A question is answered yes when the caller confirmed beforehand, else no; a box that only has
// an OK button is taken as the stop of the flow. The first such box becomes the call's error,
// with the box's own text. A dialog is filled by `fill_dialog` (its modal result), or cancelled.
//
// User-interface thread only; lives for one call.
class CallDecisions final : public UiServices {
 public:
  using DialogFiller = std::function<int(Form& dialog)>;

  explicit CallDecisions(bool confirm = false, DialogFiller fill_dialog = {});

  MsgResult MessageBox(const MessageBoxSpec& box) override;
  int RunModal(Form& form) override;
  void Beep() override {}
  bool OpenUrl(const std::string& /*url*/) override { return false; }

  // The error of the first box that stopped or was declined; none while no box came.
  const std::optional<BusError>& Outcome() const { return outcome_; }

 private:
  bool confirm_;
  DialogFiller fill_dialog_;
  std::optional<BusError> outcome_;
};

}  // namespace vornik
