/*
 * Keeps notifications keyed by number and address; Add never checks for duplicates, and Remove
 * drops only the first matching entry.
 */
#include "shell/notification_list.h"

#include <algorithm>

namespace vornik {

bool NotificationList::Contains(std::uint16_t number, const BD_ADDR& address) const {
  return std::ranges::any_of(entries_, [&](const Entry& e) { return e.Matches(number, address); });
}

void NotificationList::Add(std::uint16_t number, const BD_ADDR& address) {
  entries_.push_back({number, address});
}

void NotificationList::Remove(std::uint16_t number, const BD_ADDR& address) {
  const auto it =
      std::ranges::find_if(entries_, [&](const Entry& e) { return e.Matches(number, address); });
  // Removing an entry that is not there does nothing.
  if (it != entries_.end()) entries_.erase(it);
}

}  // namespace vornik
