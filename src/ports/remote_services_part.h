#pragma once

#include <memory>

#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The main window's part of the remote services: the page "Fremde Dienste" with its table,
// buttons and dialogs, the system's port list and the connection test's messages. Without an
// OS layer (a system the program has no implementation for) the part does nothing.
std::unique_ptr<ShellParts> MakeRemoteServicesPart(TForm1& form);

}  // namespace vornik
