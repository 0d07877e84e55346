#pragma once

#include <memory>

#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The pages of subsystems that are missing from a program: each exists with its caption and
// help text at its place among the main window's pages, and stays empty; every other part does
// nothing.
std::unique_ptr<ShellParts> MakeEnvironmentPlaceholder(TForm1& form);
std::unique_ptr<ShellParts> MakePairedDevicesPlaceholder(TForm1& form);

// The main window's parts when nothing else is given: both placeholder pages.
std::unique_ptr<ShellParts> MakePlaceholderParts(TForm1& form);

}  // namespace vornik
