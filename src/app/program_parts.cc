#include "app/program_parts.h"

#include "shell/composite_parts.h"
#include "security/security_parts.h"
#include "shell/placeholder_parts.h"

namespace vornik {

std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form) {
  auto parts = std::make_unique<CompositeParts>();
  parts->Add(MakeEnvironmentPlaceholder(form));
  parts->Add(MakeSecurityParts(form));
  return parts;
}

}  // namespace vornik
