/*
 * Converts between the program's Windows-1252 strings and Qt strings by way of UTF-8.
 */
#include "gui/qt_text.h"

#include "platform/codepage.h"

namespace vornik {

QString ToQt(std::string_view ansi) { return QString::fromStdString(Cp1252ToUtf8(ansi)); }

std::string FromQt(const QString& text) { return Ansi(text.toStdString()); }

}  // namespace vornik
