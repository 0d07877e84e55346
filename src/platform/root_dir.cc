#include "platform/root_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vornik {
namespace {

// An unset and an empty variable mean the same, as the XDG base directory rules say; a relative
// XDG_DATA_HOME is invalid there and is ignored.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path HomeDir() {
  if (const char* home = NonEmptyEnv("HOME")) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

}  // namespace

std::filesystem::path VornikRoot() {
  if (const char* root = NonEmptyEnv("VORNIK_ROOT")) return root;
  if (const char* data_home = NonEmptyEnv("XDG_DATA_HOME");
      data_home != nullptr && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home) / "vornik";
  }
  return HomeDir() / ".local" / "share" / "vornik";
}

std::filesystem::path DevicePath(const std::filesystem::path& root, std::string_view name) {
  return root / "devices" / name;
}

std::filesystem::path RunPath(const std::filesystem::path& root, std::string_view name) {
  return root / "run" / name;
}

}  // namespace vornik
