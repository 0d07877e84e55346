#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vornik::testing {

// The argument vectors that the probe program recorded in `dir`, sorted, once there are at least
// `count` of them or a time that only keeps a broken test from hanging has passed. Each one read
// is removed.
inline std::vector<std::vector<std::string>> ProbeRuns(const std::filesystem::path& dir,
                                                       std::size_t count) {
  const auto recorded = [&] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename().string().starts_with("args-")) files.push_back(entry.path());
    }
    return files;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (recorded().size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::vector<std::string>> runs;
  for (const std::filesystem::path& file : recorded()) {
    std::vector<std::string> arguments;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    runs.push_back(std::move(arguments));
    std::filesystem::remove(file);
  }
  std::ranges::sort(runs);
  return runs;
}

}  // namespace vornik::testing
