#pragma once

#include <QIcon>
#include <string>

namespace vornik {

// The program's own pictures, drawn at run time: the main window's image lists of devices and
// services (ILCoDIcons, 19 images), connection states (ILStates, 4), page tabs (ILPageImages, 7)
// and the application (ILAppImage), the error sign of the notification box (ILErrorImage), and
// the tray animations (IconsIdle 1, IconsConnected 2, IconsActive 4 images). Image `index` of
// the list named `list`; a null icon for an unknown list or index.
//
// User-interface thread only (the pictures are made once and kept).
QIcon ProgramImage(const std::string& list, int index);

// What image `index` of the device and service list (ILCoDIcons) or the connection states
// (ILStates) shows, in German (UTF-8); empty for the overlays, the other lists and an unknown
// index.
std::string ProgramImageName(const std::string& list, int index);

}  // namespace vornik
