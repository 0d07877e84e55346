#pragma once

#include <memory>

#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The page of a subsystem that is missing from a program: it exists with its caption and help
// text at its place among the main window's pages, and stays empty; every other part does
// nothing.
std::unique_ptr<ShellParts> MakeEnvironmentPlaceholder(TForm1& form);

// The main window's parts when nothing else is given: the placeholder page.
std::unique_ptr<ShellParts> MakePlaceholderParts(TForm1& form);

}  // namespace vornik
