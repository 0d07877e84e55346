// kolvo-bluez: the adapter's driver over the system's Bluetooth daemon (BlueZ).

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <stdlib.h>
#include <systemd/sd-daemon.h>

#include "bluez/adapter_wait.h"
#include "bluez/bluez_driver.h"
#include "bluez/program_return.h"
#include "bluez/setup_check.h"
#include "driver/driver_shell.h"
#include "driver/stop_signals.h"
#include "driver/windows_family.h"
#include "platform/root_dir.h"
#include "platform/unique_fd.h"

namespace vornik::bluez {
namespace {

// Printed on stdout for --help, and on stderr after the problem for every argument error.
constexpr char kUsage[] =
    "usage: kolvo-bluez [--root DIR] [--adapter hciN] [--trace FILE] [--program PATH]\n"
    "       kolvo-bluez --check [--root DIR] [--adapter hciN]\n"
    "       kolvo-bluez --help | --version\n"
    "\n"
    "Plays the adapter's driver below the root directory (default $VORNIK_ROOT): COM99, the\n"
    "driver's device-control sockets, the helper library and the virtual ports, over a real\n"
    "Bluetooth adapter of the system's Bluetooth daemon (BlueZ 5 on the system D-Bus, or the bus\n"
    "that $DBUS_SYSTEM_BUS_ADDRESS names). --adapter chooses the adapter (default: the daemon's\n"
    "first). The Windows family follows $VORNIK_WINDOWS. --trace writes every C99 message in hex\n"
    "to FILE (\"> \" from the program, \"< \" to it). SIGTERM, SIGINT or SIGHUP ends it and removes\n"
    "what it made. What BlueZ does for each request is described in docs/bluez.md.\n"
    "\n"
    "Without the bus, the daemon or a switched-on adapter it waits: COM99 and the rest are there,\n"
    "the program's Info page says why there is no adapter, and once the adapter is there it is\n"
    "served as a card put in. An adapter that goes is the card pulled out: the program that had\n"
    "COM99 open ends, and when the adapter comes back that program is started again with\n"
    "$VORNIK_ROOT set to the root: --program PATH (default: vornik, looked up in PATH).\n"
    "\n"
    "--check tells in plain words what a session would meet (the bus, the daemon and its version,\n"
    "the adapters with address, power and radio switch, whether the daemon takes our agent and\n"
    "profiles, a driver already below the root) and exits 0 only when a session would work.\n";

// What the command line asked for: an unset root falls back to VornikRoot(), and program is the
// path ProgramReturn starts again when a card comes back.
struct Arguments {
  std::optional<std::filesystem::path> root;
  std::string adapter;  // empty: the daemon's first
  std::optional<std::filesystem::path> trace;
  std::string program = "vornik";
  bool check = false;
};

// Returns 1 so that ParseArguments can hand it on as the exit status.
int Usage(const std::string& problem) {
  std::cerr << "kolvo-bluez: " << problem << "\n\n" << kUsage;
  return 1;
}

// Returns an exit status when the program should end at once.
std::optional<int> ParseArguments(int argc, char** argv, Arguments* arguments) {
  // One pass over argv: --help and --version end parsing at once, even after other words, and the
  // first of them met wins; --check is a flag without a value.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (word == "--version" || word == "-V") {
      std::cout << "kolvo-bluez " << KOLVO_BLUEZ_VERSION << "\n";
      return 0;
    }
    if (word == "--check") {
      arguments->check = true;
      continue;
    }
    // An unknown word is refused before any value is looked at, so "--bogus x" reports the word,
    // not a missing value.
    if (word != "--root" && word != "--adapter" && word != "--trace" && word != "--program") {
      return Usage("unknown argument \"" + word + "\"");
    }
    // The value is taken with ++i, so it is never parsed as an option itself: "--root --check"
    // sets the root to "--check".
    if (i + 1 >= argc) return Usage(word + " needs a value");
    const std::string value = argv[++i];
    if (word == "--root") {
      arguments->root = value;
    } else if (word == "--trace") {
      arguments->trace = value;
    } else if (word == "--program") {
      arguments->program = value;
    } else if (value.starts_with("hci") && value.size() > 3 &&
               value.find_first_not_of("0123456789", 3) == std::string::npos) {
      // Only for --adapter with "hci" and then one or more digits: "hci0" and "hci12" pass, while
      // "hci", "hcix" and "hci0a" get the usage error below.
      arguments->adapter = value;
    } else {
      return Usage("--adapter needs an adapter's name such as hci0");
    }
  }
  // No early exit: the caller goes on to a check or a session.
  return std::nullopt;
}

// Uses the same root default as a session. Each finding gets a fixed-width prefix, and the exit
// status is 0 only when session_would_work() says so.
int Check(const Arguments& arguments) {
  CheckPlaces places;
  places.root = arguments.root ? *arguments.root : VornikRoot();
  places.adapter = arguments.adapter;
  const SetupFindings findings = CheckSetup(places);
  for (const CheckLine& line : findings.lines) std::cout << (line.fault ? "PROBLEM " : "ok      ") << line.text << "\n";
  const bool works = findings.session_would_work();
  std::cout << (works ? "A session would work.\n" : "A session would not work: mend the problems above.\n");
  return works ? 0 : 1;
}

// COM99 and the sockets are there: a service manager that waits for us (the user unit) may now
// start the desktop's autostart entries. Without one this does nothing.
void TellReady() { sd_notify(0, "READY=1"); }

// Serves the root with no adapter until one is there and switched on; its link then, or an exit
// status when the driver is to end (a signal, the driver service stopped, a shell that cannot be
// made).
std::variant<DaemonLink, int> WaitForAdapter(const Arguments& arguments, driver::ShellOptions options,
                                              ProgramReturn& program_return, int stop_fd) {
  // Each round makes a fresh shell with an AdapterWait as its driver. The loop repeats only when a
  // round ended with an adapter found but no link left to take.
  for (;;) {
    AdapterWait* wait = nullptr;
    // Captured by reference, the factory records the driver it makes in wait. *wait is used just
    // below, so this relies on Create having called the factory whenever it returns a shell.
    const driver::DriverFactory make_driver =
        [&](driver::DriverOutput& output, driver::PortRecordSource& records,
            driver::LinkKeyStore& keys) -> std::unique_ptr<driver::RadioDriver> {
      auto made = std::make_unique<AdapterWait>(arguments.adapter, output, records, keys, program_return);
      wait = made.get();
      return made;
    };
    std::string error;
    std::unique_ptr<driver::DriverShell> shell = driver::DriverShell::Create(options, make_driver, &error);
    if (!shell) {
      std::cerr << "kolvo-bluez: " << error << "\n";
      return 1;
    }
    // The wait and program_return are polled beside the shell's own descriptors; program_return is
    // added the same way in Serve, so it is served in both phases.
    shell->AddPollSource(*wait);
    shell->AddPollSource(program_return);
    TellReady();
    // The same stop descriptor is passed to the wait and to the session, so a stop signal ends
    // whichever shell is running.
    shell->Run(stop_fd);
    // A run that ended without an adapter ended for a stop, which is a normal exit with status 0.
    if (!wait->adapter_found()) return 0;
    // An adapter that went again while the card was pulled is waited for anew.
    if (std::optional<DaemonLink> link = wait->TakeLink()) return std::move(*link);
  }
}

// The adapter's own address goes into the options before the shell is made. The link is moved into
// the BluezDriver inside the factory, so it must not be used after Create.
int Serve(DaemonLink link, driver::ShellOptions options, ProgramReturn& program_return, int stop_fd) {
  options.local_address = link.facts.address;
  BluezDriver* bluez = nullptr;
  const driver::DriverFactory make_driver =
      [&](driver::DriverOutput& output, driver::PortRecordSource& records,
          driver::LinkKeyStore& keys) -> std::unique_ptr<driver::RadioDriver> {
    auto made = std::make_unique<BluezDriver>(std::move(link), output, records, keys, program_return);
    bluez = made.get();
    return made;
  };
  std::string error;
  std::unique_ptr<driver::DriverShell> shell = driver::DriverShell::Create(std::move(options), make_driver, &error);
  if (!shell) {
    std::cerr << "kolvo-bluez: " << error << "\n";
    return 1;
  }
  shell->AddPollSource(*bluez);
  shell->AddPollSource(program_return);
  // The card is in: a program that the wait's card took along comes back.
  program_return.CardInserted();
  TellReady();
  shell->Run(stop_fd);
  // A run that ended because the system bus went away exits with 1; any other end of the run exits
  // with 0.
  if (bluez->bus_lost()) {
    std::cerr << "kolvo-bluez: the system bus went away\n";
    return 1;
  }
  return 0;
}

// Order: arguments first, and --check returns before the Windows family or the signals are looked
// at; a session then needs both before any shell is made.
int Main(int argc, char** argv) {
  Arguments arguments;
  if (const std::optional<int> status = ParseArguments(argc, argv, &arguments)) return *status;
  if (arguments.check) return Check(arguments);
  std::string error;
  const std::optional<bool> nt_family = driver::NtFamilyFromEnvironment(&error);
  if (!nt_family) {
    std::cerr << "kolvo-bluez: " << error << "\n";
    return 1;
  }
  // Made once for the whole process, so the wait and the session watch one descriptor.
  const UniqueFd stop_fd = driver::BlockStopSignals();
  if (!stop_fd.valid()) {
    std::cerr << "kolvo-bluez: cannot set up the signal descriptor\n";
    return 1;
  }

  driver::ShellOptions options;
  // The same root default as Check, so a check and a session look at the same place.
  options.root = arguments.root ? *arguments.root : VornikRoot();
  options.nt_family = *nt_family;
  options.trace = arguments.trace;
  // The program started again with the card serves the same root.
  ::setenv("VORNIK_ROOT", options.root.c_str(), 1);
  // Built once and handed by reference to both phases, so a program taken along by the wait's
  // pulled card is the one CardInserted brings back in Serve.
  ProgramReturn program_return(options.root, {arguments.program});

  // A bus, daemon or adapter that cannot be reached now does not end the driver: the root is
  // served without an adapter until one is there.
  std::optional<DaemonLink> link = ReachDaemon(arguments.adapter, &error);
  if (!link) {
    // options is copied into the wait and then moved into Serve, so the wait cannot change what
    // the session gets.
    std::variant<DaemonLink, int> waited = WaitForAdapter(arguments, options, program_return, stop_fd.get());
    if (const int* status = std::get_if<int>(&waited)) return *status;
    link = std::move(std::get<DaemonLink>(waited));
  }
  return Serve(std::move(*link), std::move(options), program_return, stop_fd.get());
}

}  // namespace
}  // namespace vornik::bluez

// All work is in Main so that its helpers stay in the anonymous namespace.
int main(int argc, char** argv) { return vornik::bluez::Main(argc, argv); }
