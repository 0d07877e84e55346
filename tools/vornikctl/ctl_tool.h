#pragma once

#include <iosfwd>

#include "vornikctl/ctl_command.h"
#include "vornikctl/ctl_exit_code.h"
#include "vornikctl/vornik_client.h"

namespace vornik::ctl {

// Where one call of vornikctl reads and writes. `interactive`: standard input is a terminal, so
// that a question of the program may be put to the person (else it is answered no).
struct CtlStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;
};

// Carries out every command that is one exchange with the program (all but help, version and
// agent) and returns vornikctl's exit code. Listings go to `out`, messages to `err`.
int RunCtlCommand(const CtlCommand& command, VornikClient& client, const CtlStreams& streams);

// The exit code for a failed call.
CtlExit ExitFor(const CallStatus& status);

}  // namespace vornik::ctl
