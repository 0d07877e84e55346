#pragma once

#include "shell/shell_parts.h"
#include "ui/tab_sheet.h"

namespace vornik {

class TForm1;

// The main window's parts while the subsystems that fill them are missing: the device list's
// page and the paired-devices page exist with their captions and help texts and stay empty;
// every other part does nothing.
class PlaceholderParts final : public ShellParts {
 public:
  explicit PlaceholderParts(TForm1& form);

 private:
  TabSheet environment_page_{"TSEnvironment"};
  TabSheet paired_devices_page_{"TSPairedDevices"};
};

}  // namespace vornik
