#pragma once

#include <string_view>

namespace vornik {

// Whether `name` can name a mutex, event or service below <root>/run: a plain file name (spaces
// are fine) that is not empty, holds no '/', no '\' and no NUL, and does not begin with '.', so
// that it can neither leave the folder nor clash with temporary files there.
bool IsValidSharedName(std::string_view name);

}  // namespace vornik
