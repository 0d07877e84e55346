/*
 * Writes each C99 message as one hex line to a file opened through OpenPrivateFile. IsSecret picks
 * out the PIN bytes of a PIN reply coming from the program, and Write masks them.
 */
#include "driver/trace_log.h"

#include <fcntl.h>

#include <string>
#include <system_error>

#include "driver/c99_wire.h"
#include "platform/private_files.h"

namespace vornik::driver {
namespace {

// The PIN field of a PIN reply: after the header, the accept flag and the address.
constexpr std::size_t kPinFieldStart = kC99HeaderSize + 7;

bool IsSecret(bool to_program, std::span<const std::uint8_t> message, std::size_t index) {
  // Only messages from the program are checked, and only those long enough to hold the header
  // whose opcode is read. Zero bytes in the field print as 00, so the run of "**" shows the PIN's
  // length.
  return !to_program && message.size() >= kC99HeaderSize &&
         ReadBe16(message.data()) == C99OC_PIN_REPLY && index >= kPinFieldStart &&
         message[index] != 0;
}

}  // namespace

std::unique_ptr<TraceLog> TraceLog::Create(const std::filesystem::path& path) {
  std::error_code error;
  UniqueFd fd = OpenPrivateFile(path, O_TRUNC, &error);
  if (!fd.valid()) return nullptr;
  // On success the stream owns the descriptor; Release comes only afterwards, so a failed fdopen
  // still lets UniqueFd close it.
  std::FILE* file = ::fdopen(fd.get(), "w");
  if (file == nullptr) return nullptr;
  fd.Release();
  return std::unique_ptr<TraceLog>(new TraceLog(file));
}

void TraceLog::Write(bool to_program, std::span<const std::uint8_t> message) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = to_program ? "<" : ">";
  for (std::size_t i = 0; i < message.size(); ++i) {
    line += ' ';
    if (IsSecret(to_program, message, i)) {
      line += "**";
      continue;
    }
    // High nibble then low nibble: 0x3A gives "3A".
    line += kDigits[message[i] >> 4];
    line += kDigits[message[i] & 0x0F];
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_.get());
  // Each line is flushed at once so that readers following the file see it straight away.
  std::fflush(file_.get());
}

}  // namespace vornik::driver
