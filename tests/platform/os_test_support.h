#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/eventually.h"
#include "platform/temp_root.h"

namespace vornik::testing {

// The root of a test whose helper processes find it through VORNIK_ROOT.
class TempRoot : public vornik::TempRoot {
 public:
  TempRoot() : vornik::TempRoot(RootAnnouncement::kAsVornikRoot) {}
};

// The text of a file that another process writes in one step (write elsewhere, then rename);
// empty when it does not appear.
inline std::optional<std::string> AwaitFile(const std::filesystem::path& path) {
  if (!Eventually([&] { return std::filesystem::exists(path); })) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vornik::testing
