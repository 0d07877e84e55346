#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace vornik {

// Whether a caller on the bus belongs to the user the program runs for. The bus is asked for the
// user of the caller's connection (its unique name); the answer is kept, as a unique name is
// never given to another connection. A caller whose user the bus does not tell is refused.
//
// User-interface thread only.
class CallerCheck {
 public:
  // Asks the bus for the user id of a connection; none when the bus does not say.
  using UserOf = std::function<std::optional<uid_t>(const std::string& unique_name)>;

  CallerCheck(uid_t own_user, UserOf user_of);

  bool Admits(const std::string& unique_name);

 private:
  // Beyond this many callers the kept answers start afresh.
  static constexpr std::size_t kKeptCallers = 256;

  uid_t own_user_;
  UserOf user_of_;
  std::unordered_map<std::string, bool> admitted_;
};

}  // namespace vornik
