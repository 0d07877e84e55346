#pragma once

#include <string_view>

#include "ui/ui_services.h"

namespace vornik {

// The boxes of the port record operations. Only on the user-interface thread.

// "Fehler bei Zugriff auf Registry", caption "Registry Fehler".
void ShowRegistryError(UiServices& ui);

// Asks whether an existing record of the chosen port may be overwritten (No preselected); true
// for Yes.
bool AskOverwritePort(UiServices& ui);

// Refuses a port name that is no port name (or is the driver's channel COM99).
void ShowInvalidPortName(UiServices& ui, std::string_view port_name);

}  // namespace vornik
