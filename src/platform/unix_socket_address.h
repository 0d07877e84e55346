#pragma once

#include <sys/un.h>

#include <filesystem>
#include <optional>

namespace vornik {

// The address of a Unix stream socket at `path`; empty when the path does not fit sun_path.
std::optional<sockaddr_un> UnixSocketAddress(const std::filesystem::path& path);

}  // namespace vornik
