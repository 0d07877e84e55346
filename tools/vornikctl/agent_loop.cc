/*
 * Runs the agent's event loop between the program and an AgentSession. A single poll waits on the
 * bus connection, the typed input and the stop descriptor. After each wakeup, client.Process
 * handles the bus traffic, and requests reach the session through the observer, which stays set
 * for the whole loop.
 */
#include "vornikctl/agent_loop.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ostream>

#include "vornikctl/ctl_tool.h"

namespace vornik::ctl {

CtlExit RunAgent(DbusVornikClient& client, AgentSession& session, int input_fd, int stop_fd, std::ostream& err) {
  // The observer is set before registering so that requests arriving with the registration are not
  // lost; it is cleared again on every way out.
  client.SetAgentObserver(&session);
  if (const CallStatus status = client.RegisterAgent(); !status.ok()) {
    client.SetAgentObserver(nullptr);
    err << "vornikctl: " << status.message << "\n";
    return ExitFor(status);
  }
  err << "vornikctl beantwortet jetzt die PIN- und Verbindungsanfragen (Ende mit Strg+D).\n";
  std::string pending;  // typed bytes not yet ended by a line break
  CtlExit exit = CtlExit::kOk;
  bool running = true;
  client.Process();  // requests that came with the registration's answer
  while (running) {
    if (!client.ProgramPresent()) {
      err << "vornikctl: Vornik wurde beendet.\n";
      exit = CtlExit::kNotRunning;
      break;
    }
    std::array<pollfd, 3> descriptors = {{{client.Descriptor(), client.Events(), 0},
                                          {input_fd, POLLIN, 0},
                                          {stop_fd, POLLIN, 0}}};
    // An interrupted poll just runs another round; any other poll failure ends the loop while the
    // exit code is still kOk.
    if (::poll(descriptors.data(), descriptors.size(), client.TimeoutMs()) < 0 && errno != EINTR) break;
    // Any event on the stop descriptor, hangup included, ends the loop.
    if (descriptors[2].revents != 0) break;
    if (descriptors[1].revents != 0) {
      std::array<char, 256> buffer;
      const ssize_t got = ::read(input_fd, buffer.data(), buffer.size());
      if (got <= 0) {
        // An interrupted read is retried in the next round. End of input or a read error ends the
        // loop after this round's Process.
        if (got < 0 && errno == EINTR) continue;
        running = false;
      } else {
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        // Only complete lines go to the session, stripped of their LF or CR LF ending. A partial
        // line waits in `pending` for more bytes and is never passed on if input ends first.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
          std::string line = pending.substr(0, end);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          pending.erase(0, end + 1);
          session.Line(line);
        }
      }
    }
    client.Process();
  }
  client.SetAgentObserver(nullptr);
  // Unregistering is skipped when the program has left the bus.
  if (client.ProgramPresent()) client.UnregisterAgent();
  return exit;
}

}  // namespace vornik::ctl
