#pragma once

#include <filesystem>
#include <string_view>

namespace vornik {

// The directory below which all shared places live: $VORNIK_ROOT, else $XDG_DATA_HOME/vornik,
// else ~/.local/share/vornik.
std::filesystem::path VornikRoot();

// `\\.\NAME` of the device namespace: <root>/devices/NAME. `name` must already be checked by the
// caller (a fixed device name or a validated port name); it never contains a separator.
std::filesystem::path DevicePath(const std::filesystem::path& root, std::string_view name);

// A name shared between processes (mutex, event, service state): <root>/run/NAME. Same rule for
// `name` as above.
std::filesystem::path RunPath(const std::filesystem::path& root, std::string_view name);

}  // namespace vornik
