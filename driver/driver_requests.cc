/*
 * Maps failable names and request codes to the canonical names of the request table by searching
 * it in order.
 */
#include "driver/driver_requests.h"

namespace vornik::driver {

std::optional<std::string_view> FailableName(std::string_view word) {
  constexpr std::string_view kPrefix = "DIOC_KOLVO_";
  // So "DIOC_KOLVO_GET_PIN" and "GET_PIN" both give the table's "GET_PIN", a view of static data
  // rather than of `word`.
  if (word.starts_with(kPrefix)) word.remove_prefix(kPrefix.size());
  if (word == kFailInquiry) return kFailInquiry;
  if (word == kFailServiceQuery) return kFailServiceQuery;
  for (const DriverRequest& request : kDriverRequests) {
    if (request.name == word) return request.name;
  }
  return std::nullopt;
}

std::string_view RequestName(std::uint32_t code) {
  for (const DriverRequest& request : kDriverRequests) {
    if (request.code == code) return request.name;
  }
  return {};
}

}  // namespace vornik::driver
