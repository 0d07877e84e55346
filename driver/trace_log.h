#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace vornik::driver {

// The --trace file: every C99 message in both directions, one per line, "> " for program to
// driver and "< " for driver to program, then the bytes in hex. The PIN of a PIN reply shows as
// "**" per byte, so the trace tells its length and nothing else. Lines are flushed as written, so
// the file can be followed while the driver runs. Single-threaded.
class TraceLog {
 public:
  // Empty when the file cannot be created. The file is the user's alone (0600); a symbolic link
  // planted at `path` is not followed.
  static std::unique_ptr<TraceLog> Create(const std::filesystem::path& path);

  void Write(bool to_program, std::span<const std::uint8_t> message);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  explicit TraceLog(std::FILE* file) : file_(file) {}

  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace vornik::driver
