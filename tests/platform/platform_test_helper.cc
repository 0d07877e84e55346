// A second process for the tests of the platform layer: does one thing named by its first
// argument and reports the outcome in a file that it writes in one step.
//
//   args OUT ARG...          writes every ARG, each ended by a NUL byte
//   mutex ROOT NAME OUT      takes the named mutex, writes the error code, then holds it until
//                            killed
//   signal ROOT NAME OUT     signals the named event, writes 1 or 0
//   open-port PATH OUT       opens the serial port, writes the error code

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/serial_port.h"

namespace {

void Report(const std::filesystem::path& out, const std::string& text) {
  std::filesystem::path temp = out;
  temp += ".partial";
  std::ofstream(temp, std::ios::binary) << text;
  std::filesystem::rename(temp, out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view verb = argc > 1 ? argv[1] : "";
  if (verb == "args" && argc >= 3) {
    std::string text;
    for (int i = 3; i < argc; ++i) text.append(argv[i]).push_back('\0');
    Report(argv[2], text);
    return 0;
  }
  if (verb == "mutex" && argc == 5) {
    std::uint32_t error = 0;
    const std::unique_ptr<vornik::NamedMutex> mutex =
        vornik::NamedMutex::TryAcquire(argv[2], argv[3], &error);
    Report(argv[4], std::to_string(error));
    if (mutex) {
      for (;;) ::pause();
    }
    return 0;
  }
  if (verb == "signal" && argc == 5) {
    Report(argv[4], vornik::NamedEvent::Signal(argv[2], argv[3]) ? "1" : "0");
    return 0;
  }
  if (verb == "open-port" && argc == 4) {
    std::uint32_t error = 0;
    const std::unique_ptr<vornik::SerialPort> port = vornik::SerialPort::Open(argv[2], &error);
    Report(argv[3], std::to_string(error));
    return 0;
  }
  std::fprintf(stderr, "platform_test_helper: unknown request\n");
  return 2;
}
