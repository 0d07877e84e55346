#pragma once

#include "vornikctl/agent_session.h"
#include "vornikctl/ctl_exit_code.h"
#include "vornikctl/dbus_vornik_client.h"

namespace vornik::ctl {

// `vornikctl agent`: registers as the program's agent and answers its requests with the lines
// read from `input_fd` until that ends, `stop_fd` becomes readable (a signal arrived) or the
// program leaves the bus; then unregisters. Messages go to `err`, the session's prompts to its
// own stream.
CtlExit RunAgent(DbusVornikClient& client, AgentSession& session, int input_fd, int stop_fd, std::ostream& err);

}  // namespace vornik::ctl
