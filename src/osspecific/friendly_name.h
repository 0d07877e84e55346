#pragma once

#include <string>
#include <string_view>

namespace vornik {

// The display name FRIENDLYNAME of a port record: "<service> auf <device> an <port>", or the
// service name alone when it already ends in such a port suffix.
std::string BuildFriendlyName(std::string_view service_name, std::string_view device_desc,
                              std::string_view port_name);

// True when `service_name` already carries the port suffix: the first " an COM" (or, when there
// is none, the first " an LPT") begins within the last eleven characters.
bool HasPortSuffix(std::string_view service_name);

// The service name inside a FRIENDLYNAME: the text before its last " auf " (one that does not
// begin the text) when " an " follows it, else the whole text.
std::string ServiceNameFromFriendlyName(std::string_view friendly_name);

}  // namespace vornik
