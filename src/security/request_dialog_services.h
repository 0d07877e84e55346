#pragma once

#include "link/c99_sender.h"
#include "link/text_converter.h"
#include "ui/ui_services.h"

namespace vornik {

// What the PIN and authorization dialogs answer the driver with. Everything referenced outlives
// the dialogs.
struct RequestDialogServices {
  UiServices& ui;
  const C99Sender& sender;
  const TextConverter& converter;
};

}  // namespace vornik
