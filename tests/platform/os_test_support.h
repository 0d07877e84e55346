#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace vornik::testing {

// A fresh root directory for one test, also announced as VORNIK_ROOT to the processes it starts;
// removed with everything in it afterwards.
class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vornik-test-XXXXXX").native();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    ::setenv("VORNIK_ROOT", path_.c_str(), 1);
  }
  ~TempRoot() {
    ::unsetenv("VORNIK_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Waits for something another process or thread brings about. The limit only keeps a broken
// test from hanging; it is no statement about speed.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The text of a file that another process writes in one step (write elsewhere, then rename);
// empty when it does not appear.
inline std::optional<std::string> AwaitFile(const std::filesystem::path& path) {
  if (!Eventually([&] { return std::filesystem::exists(path); })) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vornik::testing
