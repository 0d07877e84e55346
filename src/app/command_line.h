#pragma once

#include <span>
#include <string>

#include "shell/file_version.h"

namespace vornik {

// What vornik's command line asks for before any window or display is needed.
enum class CommandLineRequest {
  kRun,      // start the program; the arguments belong to the toolkit (-platform, -display …)
  kHeadless, // start the program without a display: no window, no tray, the bus interface alone
  kHelp,     // print the usage and end
  kVersion,  // print the version and end
};

// Reads the arguments after the program's name. --help (-h) wins over --version (-V), and both
// over --headless, wherever they stand; every other argument is left to the toolkit, which
// ignores what it does not know.
CommandLineRequest ReadCommandLine(std::span<const char* const> arguments);

// The usage text, ending in a line break.
std::string UsageText();

// "vornik " and the version as the main window shows it, ending in a line break.
std::string VersionLine(const FileVersion& version);

}  // namespace vornik
