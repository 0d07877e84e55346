/*
 * Entry point: parses the arguments and answers help and version without the bus, then connects to
 * the session bus. It then either runs one command through RunCtlCommand or, for the agent,
 * installs SIGINT and SIGTERM handlers that write into a self-pipe whose read end RunAgent
 * receives.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "vornikctl/agent_loop.h"
#include "vornikctl/agent_session.h"
#include "vornikctl/ctl_command.h"
#include "vornikctl/ctl_tool.h"
#include "vornikctl/dbus_vornik_client.h"

namespace {

// The signal handler writes to [1] and the agent's loop gets [0]; both stay -1 until pipe2
// succeeds.
int stop_pipe[2] = {-1, -1};

// SIGINT and SIGTERM end the agent's wait, so that it unregisters before it ends.
void Stop(int) {
  const char byte = 0;
  // write is async-signal-safe, and on the non-blocking pipe a full buffer only loses the byte.
  [[maybe_unused]] const ssize_t written = ::write(stop_pipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vornik::ctl;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<CtlCommand> command = ParseCtlCommand(args, &error);
  if (!command) {
    std::cerr << "vornikctl: " << error << "\n" << "Mehr mit: vornikctl --help\n";
    return ExitCode(CtlExit::kUsage);
  }
  if (command->verb == CtlCommand::Verb::kHelp) {
    std::cout << kCtlUsage;
    return ExitCode(CtlExit::kOk);
  }
  if (command->verb == CtlCommand::Verb::kVersion) {
    std::cout << "vornikctl " << VORNIKCTL_VERSION << "\n";
    return ExitCode(CtlExit::kOk);
  }
  CallStatus status;
  const std::unique_ptr<DbusVornikClient> client = DbusVornikClient::Connect(&status);
  if (!client) {
    std::cerr << "vornikctl: " << status.message << "\n";
    return ExitCode(ExitFor(status));
  }
  if (command->verb != CtlCommand::Verb::kAgent) {
    // Questions are put to the person only when standard input is a terminal.
    return RunCtlCommand(*command, *client, CtlStreams{std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1});
  }
  // O_NONBLOCK keeps the handler from blocking on a full pipe; O_CLOEXEC keeps both ends out of
  // any program this one executes.
  if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::cerr << "vornikctl: kein Signalkanal\n";
    return ExitCode(CtlExit::kBusError);
  }
  // The zeroed mask and flags leave out SA_RESTART, so a blocking call that a signal interrupts
  // fails with EINTR.
  struct sigaction action = {};
  action.sa_handler = Stop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  AgentSession session(*client, std::cout);
  return ExitCode(RunAgent(*client, session, STDIN_FILENO, stop_pipe[0], std::cerr));
}
