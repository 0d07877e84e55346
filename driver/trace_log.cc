#include "driver/trace_log.h"

#include <string>

namespace vornik::driver {

std::unique_ptr<TraceLog> TraceLog::Create(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<TraceLog>(new TraceLog(file));
}

void TraceLog::Write(bool to_program, std::span<const std::uint8_t> message) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = to_program ? "<" : ">";
  for (std::uint8_t byte : message) {
    line += ' ';
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_.get());
  std::fflush(file_.get());
}

}  // namespace vornik::driver
