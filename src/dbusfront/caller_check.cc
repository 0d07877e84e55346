/*
 * Decides whether a bus caller runs as the program's user, keeping each answer per unique name.
 */
#include "dbusfront/caller_check.h"

#include <utility>

namespace vornik {

CallerCheck::CallerCheck(uid_t own_user, UserOf user_of)
    : own_user_(own_user), user_of_(std::move(user_of)) {}

bool CallerCheck::Admits(const std::string& unique_name) {
  if (const auto kept = admitted_.find(unique_name); kept != admitted_.end()) return kept->second;
  const std::optional<uid_t> user = user_of_(unique_name);
  // A caller whose user is unknown is refused, and the refusal is kept too.
  const bool admitted = user.has_value() && *user == own_user_;
  // At 256 kept answers the whole map is emptied before the new one is added.
  if (admitted_.size() >= kKeptCallers) admitted_.clear();
  admitted_.emplace(unique_name, admitted);
  return admitted;
}

}  // namespace vornik
