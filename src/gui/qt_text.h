#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vornik {

// The program's ANSI (Windows-1252) text for display.
QString ToQt(std::string_view ansi);
// What the user entered, as the program's ANSI text; characters that Windows-1252 cannot show
// become '?'.
std::string FromQt(const QString& text);

}  // namespace vornik
