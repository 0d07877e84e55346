#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornik::driver {

// The count of an armed failure that means "until disarmed".
inline constexpr std::uint32_t kFailAlways = 0;

// Failures armed by hand or by the timeline: the next requests of one name (a device-control
// request, the inquiry, the service query) answer with a chosen error instead of doing their work.
class RequestFailures {
 public:
  // `count` requests fail (kFailAlways: every one until disarmed); error 0 disarms.
  void Arm(std::string_view name, std::uint32_t error, std::uint32_t count);
  // The error the request answers with now, counting it; empty when none is armed.
  std::optional<std::uint32_t> Take(std::string_view name);

  std::vector<std::string> Describe() const;

 private:
  struct Armed {
    std::uint32_t error = 0;
    std::uint32_t left = 0;  // kFailAlways: no end
  };
  std::map<std::string, Armed, std::less<>> armed_;
};

}  // namespace vornik::driver
