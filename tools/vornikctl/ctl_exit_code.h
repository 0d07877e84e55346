#pragma once

namespace vornik::ctl {

// What vornikctl's exit status tells a script. The numbers are part of the command's interface
// (its manual page lists them) and never change meaning.
enum class CtlExit : int {
  kOk = 0,
  // The program answered with a named error of its own (a refusal, a failed step, a question the
  // window would have asked); its German text went to standard error.
  kRefused = 1,
  // The command line was wrong: unknown command or option, a missing or malformed argument.
  kUsage = 2,
  // No program answers on the session bus under its name.
  kNotRunning = 3,
  // The device, service, port, pairing or setting named on the command line is not known.
  kNotFound = 4,
  // The connection test ran and the connection failed.
  kTestFailed = 5,
  // The bus failed or the program's answer was not what its interface promises.
  kBusError = 6,
  // What vornikctl waits for (the end of a search) did not come in time.
  kTimeout = 7,
};

constexpr int ExitCode(CtlExit exit) { return static_cast<int>(exit); }

}  // namespace vornik::ctl
