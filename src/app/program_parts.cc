#include "app/program_parts.h"

#include "discovery/environment_part.h"
#include "ports/remote_services_part.h"
#include "shell/composite_parts.h"
#include "shell/placeholder_parts.h"

namespace vornik {

std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form) {
  auto parts = std::make_unique<CompositeParts>();
  parts->Add(MakeRemoteServicesPart(form));
  parts->Add(MakeEnvironmentPart(form));
  parts->Add(MakePairedDevicesPlaceholder(form));
  return parts;
}

}  // namespace vornik
