/*
 * Builds and takes apart display names of the form "<service> auf <device> an <port>", leaving a
 * service name alone when it already ends in a COM or LPT suffix.
 */
#include "osspecific/friendly_name.h"

namespace vornik {

bool HasPortSuffix(std::string_view service_name) {
  // Example: in "Modem an COM3" (13 characters) the match is at 5, and 5 + 1 + 10 = 16 >= 13, so
  // the name counts as suffixed.
  std::size_t pos = service_name.find(" an COM");
  if (pos == std::string_view::npos) pos = service_name.find(" an LPT");
  if (pos == std::string_view::npos) return false;
  // Positions count from 1 here: the suffix is "at position >= length - 10".
  return pos + 1 + 10 >= service_name.size();
}

std::string BuildFriendlyName(std::string_view service_name, std::string_view device_desc,
                              std::string_view port_name) {
  std::string name(service_name);
  if (HasPortSuffix(service_name)) return name;
  name += " auf ";
  name += device_desc;
  name += " an ";
  name += port_name;
  return name;
}

std::string ServiceNameFromFriendlyName(std::string_view friendly_name) {
  const std::size_t cut = friendly_name.rfind(" auf ");
  if (cut == std::string_view::npos || cut == 0) return std::string(friendly_name);
  // The search starts at the last " auf ", so " an " must follow it; "A auf B" without one stays
  // whole, and a cut at 0 would leave an empty service name.
  if (friendly_name.find(" an ", cut) == std::string_view::npos) return std::string(friendly_name);
  return std::string(friendly_name.substr(0, cut));
}

}  // namespace vornik
