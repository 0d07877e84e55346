#include "security/security_parts.h"

#include "shell/form1.h"

namespace vornik {

SecurityParts::SecurityParts(TForm1& form)
    : settings_(form),
      paired_devices_(form),
      requests_({form.Ui(), form.Sender()}, form.Loop(), form.GetDesktop(), form,
                [&form](const BD_ADDR& address) {
                  // The parts are the main window's by the time a request arrives.
                  return form.Parts()->DeviceName(address);
                }) {}

std::unique_ptr<ShellParts> MakeSecurityParts(TForm1& form) {
  return std::make_unique<SecurityParts>(form);
}

}  // namespace vornik
