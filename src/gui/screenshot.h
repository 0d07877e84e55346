#pragma once

#include <QWidget>
#include <string>

namespace vornik {

// Renders `widget` (shown or not) with its children into a PNG file; false when the file could
// not be written.
bool SaveScreenshot(QWidget& widget, const std::string& path);

}  // namespace vornik
