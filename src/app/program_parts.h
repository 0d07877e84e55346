#pragma once

#include <memory>

#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The subsystems' tables, pages and dialogs of the program, made in the main window's order
// (own services, remote services, port list, environment, active connections, paired devices)
// and wired to each other through the small interfaces each takes at construction.
std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form);

}  // namespace vornik
