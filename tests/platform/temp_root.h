#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vornik {

// Whether the processes a test starts learn of its root through VORNIK_ROOT.
enum class RootAnnouncement { kNone, kAsVornikRoot };

// A fresh, empty root directory for one test, removed with everything in it at the end. Each
// is made with a unique name, so tests that run at once (several builds' suites, say) never share
// or delete each other's.
class TempRoot {
 public:
  explicit TempRoot(RootAnnouncement announcement = RootAnnouncement::kNone)
      : announced_(announcement == RootAnnouncement::kAsVornikRoot) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vornik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    if (announced_) ::setenv("VORNIK_ROOT", path_.c_str(), 1);
  }
  ~TempRoot() {
    if (announced_) ::unsetenv("VORNIK_ROOT");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  // Empty when the directory could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  bool announced_;
  std::filesystem::path path_;
};

}  // namespace vornik
