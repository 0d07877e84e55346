/*
 * Checks a shared name; the view has length 3, so the NUL is searched for too.
 */
#include "platform/shared_name.h"

namespace vornik {

bool IsValidSharedName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.size() <= 255 &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace vornik
