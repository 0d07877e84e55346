/*
 * Renames a damaged hive file to a time-stamped name, moves its "-journal" companion along with
 * it, and builds the message that names the kept file.
 */
#include "platform/damaged_hive.h"

#include <cstdio>
#include <system_error>

namespace vornik {
namespace {

constexpr int kMaxNameTries = 100;

std::filesystem::path Journal(const std::filesystem::path& file) {
  return file.string() + "-journal";
}

}  // namespace

std::optional<std::filesystem::path> SetDamagedHiveAside(const std::filesystem::path& hive,
                                                         const LocalDateTime& when) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d-%02d-%02dT%02d-%02d-%02d", when.year,
                when.month, when.day, when.hour, when.minute, when.second);
  std::error_code ec;
  // Tries the stamp alone first, then the stamp with "-2" up to "-100". symlink_status does not
  // follow links, so a name taken by anything, even a dangling link, is skipped.
  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    std::filesystem::path kept = hive.string() + stamp;
    if (attempt > 1) kept += "-" + std::to_string(attempt);
    if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) continue;
    std::filesystem::rename(hive, kept, ec);
    // If the hive itself cannot be renamed, the result is empty.
    if (ec) return std::nullopt;
    if (std::filesystem::exists(std::filesystem::symlink_status(Journal(hive), ec))) {
      std::filesystem::rename(Journal(hive), Journal(kept), ec);
      // A journal that cannot follow is deleted instead, so it stays away from a new file at the
      // old name. A failed deletion is ignored, and the kept path is still returned.
      if (ec) std::filesystem::remove(Journal(hive), ec);
    }
    return kept;
  }
  // Empty once all kMaxNameTries names are taken.
  return std::nullopt;
}

std::string DamagedHiveText(const std::filesystem::path& kept) {
  return "Die Registrierungsdatenbank war beschädigt und wurde als \"" + kept.string() +
         "\" aufbewahrt. Eine neue, leere Datenbank wurde angelegt; Einstellungen, Kopplungen "
         "und Schnittstellen müssen neu eingerichtet werden.";
}

}  // namespace vornik
