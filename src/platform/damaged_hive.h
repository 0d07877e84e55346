#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/time_stamp.h"

namespace vornik {

// Moves the damaged hive file `hive` aside, with its rollback journal, under a name that says
// why and when: "HKLM.db.damaged-2026-12-17T16-30-00" (a number follows when that name is
// taken). The journal goes with it because it belongs to the damaged file and would otherwise be
// played into the fresh one. The kept file's path, or empty when the file could not be moved.
std::optional<std::filesystem::path> SetDamagedHiveAside(const std::filesystem::path& hive,
                                                         const LocalDateTime& when);

// The message that tells the user once that a hive was replaced, naming the kept file; UTF-8.
std::string DamagedHiveText(const std::filesystem::path& kept);

}  // namespace vornik
