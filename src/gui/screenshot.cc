/*
 * Grabs a widget after polishing it, so its style is applied, and saves the picture as PNG.
 */
#include "gui/screenshot.h"

#include <QPixmap>

namespace vornik {

bool SaveScreenshot(QWidget& widget, const std::string& path) {
  widget.ensurePolished();
  const QPixmap picture = widget.grab();
  return !picture.isNull() && picture.save(QString::fromStdString(path), "PNG");
}

}  // namespace vornik
