/*
 * Interprets the command line and provides the usage and version texts. Help returns as soon as it
 * is seen, a version flag overrides a run or headless request, and headless applies only while the
 * request is still a plain run.
 */
#include "app/command_line.h"

#include <string_view>

namespace vornik {

CommandLineRequest ReadCommandLine(std::span<const char* const> arguments) {
  CommandLineRequest request = CommandLineRequest::kRun;
  for (const std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h") return CommandLineRequest::kHelp;
    // A later --headless cannot undo this: for example, both "-V --headless" and "--headless -V"
    // give kVersion.
    if (argument == "--version" || argument == "-V") request = CommandLineRequest::kVersion;
    // Every argument that matches no case falls through untouched, which leaves it for the
    // toolkit.
    if (argument == "--headless" && request == CommandLineRequest::kRun) {
      request = CommandLineRequest::kHeadless;
    }
  }
  return request;
}

std::string UsageText() {
  return "usage: vornik [--help] [--version] [--headless] [Qt options]\n"
         "\n"
         "The control program of the Kolvo Bluetooth adapter: an icon in the desktop's\n"
         "notification area and a main window that searches devices, installs their services\n"
         "as virtual ports and changes the adapter's settings. It talks to the adapter's driver\n"
         "below the root directory $VORNIK_ROOT (default $XDG_DATA_HOME/vornik); $VORNIK_WINDOWS\n"
         "chooses the Windows family the driver plays (default 2000). A second start shows the\n"
         "window of the running one. The running program offers its device list, ports,\n"
         "pairings and settings on the session bus as de.vornik.Vornik1 (see vornikctl).\n"
         "\n"
         "  -h, --help      print this text and end\n"
         "  -V, --version   print the version and end\n"
         "      --headless  run without a display: no window, no tray icon, the bus\n"
         "                  interface alone; boxes go to standard error\n"
         "\n"
         "Every other argument goes to Qt (for example -platform, -display, -style).\n";
}

// Uses the same version text as VersionText, with the program name before it.
std::string VersionLine(const FileVersion& version) { return "vornik " + VersionText(version) + "\n"; }

}  // namespace vornik
