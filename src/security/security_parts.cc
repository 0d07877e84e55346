#include "security/security_parts.h"

#include "shell/form1.h"

namespace vornik {

SecurityParts::SecurityParts(TForm1& form, UnknownServicesFilter* unknown_services)
    : settings_(form, unknown_services),
      paired_devices_(form),
      requests_({form.Ui(), form.Sender()}, form.Loop(), form.GetDesktop(), form,
                [&form](const BD_ADDR& address) {
                  // The parts are the main window's by the time a request arrives.
                  return form.Parts()->DeviceName(address);
                }) {}

std::unique_ptr<ShellParts> MakeSecurityParts(TForm1& form,
                                              UnknownServicesFilter* unknown_services) {
  return std::make_unique<SecurityParts>(form, unknown_services);
}

}  // namespace vornik
