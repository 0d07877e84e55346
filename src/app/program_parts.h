#pragma once

#include <memory>

#include "dbusfront/front_models.h"
#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The subsystems' tables, pages and dialogs of the program, made in the main window's order
// (own services, remote services, port list, environment, active connections, paired devices)
// and wired to each other through the small interfaces each takes at construction.
std::unique_ptr<ShellParts> MakeProgramParts(TForm1& form);

// As MakeProgramParts; `models` receives the models a front end beside the window works on.
std::unique_ptr<ShellParts> MakeProgramPartsShowing(TForm1& form, FrontModels& models);

}  // namespace vornik
