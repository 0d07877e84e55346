/*
 * Keeps armed failures in a map keyed by request name. Arm sets or clears an entry, Take uses one
 * failure up and hands back its error, and Describe lists what is armed. The std::less<>
 * comparator lets string_view names be looked up without building a string.
 */
#include "driver/request_failures.h"

namespace vornik::driver {

void RequestFailures::Arm(std::string_view name, std::uint32_t error, std::uint32_t count) {
  if (error == 0) {
    // Disarming a name that is not armed does nothing.
    if (const auto it = armed_.find(name); it != armed_.end()) armed_.erase(it);
    return;
  }
  // Arming again replaces both the error and the count.
  armed_[std::string(name)] = {error, count};
}

std::optional<std::uint32_t> RequestFailures::Take(std::string_view name) {
  const auto it = armed_.find(name);
  if (it == armed_.end()) return std::nullopt;
  const std::uint32_t error = it->second.error;
  // With count 2, the first Take leaves 1, the second reaches 0 and erases the entry, and the
  // third returns nullopt. kFailAlways entries are never counted down.
  if (it->second.left != kFailAlways && --it->second.left == 0) armed_.erase(it);
  return error;
}

std::vector<std::string> RequestFailures::Describe() const {
  std::vector<std::string> lines;
  for (const auto& [name, armed] : armed_) {
    lines.push_back("failing: " + name + " with " + std::to_string(armed.error) + ", " +
                    (armed.left == kFailAlways ? std::string("always")
                                               : std::to_string(armed.left) + " more"));
  }
  return lines;
}

}  // namespace vornik::driver
