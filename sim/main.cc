// kolvo-sim: the adapter simulator, and `kolvo-sim ctl`, its remote control.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver_shell.h"
#include "driver/stop_signals.h"
#include "driver/windows_family.h"
#include "platform/device_control.h"
#include "platform/root_dir.h"
#include "platform/unique_fd.h"
#include "sim/ctl_command.h"
#include "sim/default_scenario.h"
#include "sim/scenario_parser.h"
#include "sim/sim_control.h"

namespace vornik::sim {
namespace {

// The text ends with the ctl heading; each place that prints it appends CtlUsage() right after, so
// the verb list follows.
constexpr char kUsage[] =
    "usage: kolvo-sim [--root DIR] [--scenario FILE] [--time-scale FACTOR] [--trace FILE]\n"
    "       kolvo-sim [--root DIR] ctl VERB [ARGUMENT ...]\n"
    "\n"
    "Plays the adapter's driver below the root directory (default $VORNIK_ROOT): COM99, the\n"
    "driver's device-control sockets, the helper library and the virtual ports, over the\n"
    "devices of the scenario file (JSON; without one a built-in scenario). The Windows family\n"
    "follows $VORNIK_WINDOWS. --time-scale runs the virtual clock FACTOR times as fast as real\n"
    "time; --trace writes every C99 message in hex to FILE (\"> \" from the program, \"< \" to\n"
    "it). SIGTERM, SIGINT or SIGHUP ends it and removes what it made.\n"
    "The scenario format, its timeline and the ctl verbs are described in docs/scenario.md.\n"
    "\n"
    "ctl verbs, sent to the simulator running below the same root:\n";

// Filled by ParseArguments; root, scenario and trace stay empty when their option is absent, so
// Main falls back to VornikRoot and LoadScenario to the built-in scenario.
struct Arguments {
  std::optional<std::filesystem::path> root;
  std::optional<std::filesystem::path> scenario;
  std::optional<std::filesystem::path> trace;
  double time_scale = 1.0;
  std::vector<std::string> ctl;  // the verb and its arguments, when `ctl` was given
  // Kept apart from ctl because "ctl" with no verb leaves ctl empty but must still choose the
  // remote control.
  bool ctl_given = false;
};

// Always returns 1, so callers return its result directly as the exit status.
int Usage(const std::string& problem) {
  std::cerr << "kolvo-sim: " << problem << "\n\n" << kUsage << CtlUsage();
  return 1;
}

// Returns an exit status when the program should end at once.
std::optional<int> ParseArguments(int argc, char** argv, Arguments* arguments) {
  // "ctl" ends option parsing: every later word goes to the verb, even one that looks like an
  // option. With "--root /tmp ctl --root x", the words "--root" and "x" reach RunCtl.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "ctl") {
      arguments->ctl_given = true;
      arguments->ctl.assign(argv + i + 1, argv + argc);
      return std::nullopt;
    }
    if (word == "--help" || word == "-h") {
      std::cout << kUsage << CtlUsage();
      return 0;
    }
    // Each option takes exactly one value, and a repeated option overwrites the earlier one.
    const bool takes_value =
        word == "--root" || word == "--scenario" || word == "--trace" || word == "--time-scale";
    if (!takes_value) return Usage("unknown argument \"" + word + "\"");
    if (i + 1 >= argc) return Usage(word + " needs a value");
    const std::string value = argv[++i];
    if (word == "--root") {
      arguments->root = value;
    } else if (word == "--scenario") {
      arguments->scenario = value;
    } else if (word == "--trace") {
      arguments->trace = value;
    } else {
      char* end = nullptr;
      arguments->time_scale = std::strtod(value.c_str(), &end);
      // strtod must use up the whole value: "2x" stops end at 'x' and "" leaves it at the start,
      // so both are refused. The negated >= test also refuses NaN, which compares false with
      // everything. "0.0005" fails, and "1e5" passes as exactly 100000.
      if (end == value.c_str() || *end != '\0' || !(arguments->time_scale >= 0.001) ||
          arguments->time_scale > 100000) {
        return Usage("--time-scale needs a number from 0.001 to 100000");
      }
    }
  }
  return std::nullopt;
}

int RunCtl(const std::filesystem::path& root, const std::vector<std::string>& words) {
  // Parsing here only refuses a bad verb before the simulator is asked; the request then sends the
  // original words, encoded, to the control device below the root.
  const CtlParse parse = ParseCtlCommand(words);
  if (!parse.command) {
    std::cerr << "kolvo-sim ctl: " << parse.error << "\nverbs:\n" << CtlUsage();
    return 1;
  }
  const DeviceControlClient client(DevicePath(root, kSimControlDevice));
  const DeviceControlReply reply =
      client.Request(kCtlRequestCode, EncodeCtlWords(words), kCtlReplyCapacity);
  std::string text(reply.output.begin(), reply.output.end());
  // A newline is added so that a reply without one still ends its line when printed.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (reply.error == kErrorSuccess) {
    std::cout << text;
    return 0;
  }
  // A failure with no text is reported as no simulator answering below the root; otherwise the
  // simulator's own text is shown.
  if (text.empty()) {
    std::cerr << "kolvo-sim: no simulator answers below " << root.string() << "\n";
  } else {
    std::cerr << "kolvo-sim: " << text;
  }
  return 1;
}

// Returns nullopt after printing why when the file cannot be read or does not parse; the built-in
// scenario is parsed the same way, but an error from it is not printed.
std::optional<Scenario> LoadScenario(const std::optional<std::filesystem::path>& file) {
  if (!file) {
    ScenarioParse parse = ParseScenario(DefaultScenarioJson());
    return std::move(parse.scenario);
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    std::cerr << "kolvo-sim: cannot read the scenario file " << file->string() << "\n";
    return std::nullopt;
  }
  std::ostringstream text;
  // Reads the whole file in binary mode, so the parser gets its bytes unchanged.
  text << in.rdbuf();
  ScenarioParse parse = ParseScenario(text.str());
  if (!parse.scenario) {
    std::cerr << "kolvo-sim: " << file->string() << ": " << parse.error << "\n";
  }
  return std::move(parse.scenario);
}

// The Windows family and the scenario are checked before the stop signals are blocked, so a bad
// environment or file ends the program before signals or the root are touched.
int RunSimulator(const Arguments& arguments, const std::filesystem::path& root) {
  std::string error;
  const std::optional<bool> nt_family = driver::NtFamilyFromEnvironment(&error);
  if (!nt_family) {
    std::cerr << "kolvo-sim: " << error << "\n";
    return 1;
  }
  std::optional<Scenario> scenario = LoadScenario(arguments.scenario);
  if (!scenario) return 1;

  // The stop signals are blocked and delivered through this descriptor, which Run watches to end
  // its loop.
  const UniqueFd stop_fd = driver::BlockStopSignals();
  if (!stop_fd.valid()) {
    std::cerr << "kolvo-sim: cannot set up the signal descriptor\n";
    return 1;
  }

  driver::ShellOptions options;
  options.root = root;
  options.local_address = scenario->adapter.address;
  options.system_ports = scenario->adapter.system_ports;
  options.time_scale = arguments.time_scale;
  options.trace = arguments.trace;
  options.nt_family = *nt_family;
  // The factory records the driver it builds in scripted, which the control handler below is bound
  // to; it moves the scenario out, so the scenario must not be used once the driver is built.
  ScriptedDriver* scripted = nullptr;
  const driver::DriverFactory make_driver = [&](driver::DriverOutput& output,
                                                driver::PortRecordSource& records,
                                                driver::LinkKeyStore& keys)
      -> std::unique_ptr<driver::RadioDriver> {
    auto made = std::make_unique<ScriptedDriver>(std::move(*scenario), output, records, keys);
    scripted = made.get();
    return made;
  };
  std::unique_ptr<driver::DriverShell> shell =
      driver::DriverShell::Create(std::move(options), make_driver, &error);
  if (!shell || !shell->ServeDevice(kSimControlDevice, SimControlHandler(*scripted), &error)) {
    std::cerr << "kolvo-sim: " << error << "\n";
    return 1;
  }
  shell->Run(stop_fd.get());
  return 0;
}

int Main(int argc, char** argv) {
  Arguments arguments;
  if (const std::optional<int> status = ParseArguments(argc, argv, &arguments)) return *status;
  // --root overrides VornikRoot() for both the simulator and ctl, so both must use the same root
  // to reach each other.
  const std::filesystem::path root = arguments.root ? *arguments.root : VornikRoot();
  if (arguments.ctl_given) {
    // Only --scenario and --trace are refused here; a --time-scale given with ctl is accepted and
    // has no effect.
    if (arguments.scenario || arguments.trace) return Usage("ctl takes only --root");
    return RunCtl(root, arguments.ctl);
  }
  return RunSimulator(arguments, root);
}

}  // namespace
}  // namespace vornik::sim

int main(int argc, char** argv) { return vornik::sim::Main(argc, argv); }
