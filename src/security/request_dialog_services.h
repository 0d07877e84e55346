#pragma once

#include "link/c99_sender.h"
#include "ui/ui_services.h"

namespace vornik {

// What the PIN and authorization dialogs answer the driver with. Everything referenced outlives
// the dialogs.
struct RequestDialogServices {
  UiServices& ui;
  const C99Sender& sender;
};

}  // namespace vornik
