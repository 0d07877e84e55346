/*
 * Builds the remote side that a virtual port talks to. MakeRemoteEndpoint picks an echo, sink or
 * modem endpoint from the service's behaviour, and echo for kEcho or any other value. The modem is
 * a state machine fed one byte at a time. In data mode it sends bytes back and watches for three
 * '+' in a row. In command mode it gathers a line up to CR and hands it to Command, which may
 * switch modes and appends result codes to the same output buffer.
 */
#include "sim/remote_endpoint.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace vornik::sim {
namespace {

class EchoEndpoint final : public RemoteEndpoint {
 public:
  std::vector<std::uint8_t> Receive(std::span<const std::uint8_t> bytes) override {
    return {bytes.begin(), bytes.end()};
  }
};

class SinkEndpoint final : public RemoteEndpoint {
 public:
  std::vector<std::uint8_t> Receive(std::span<const std::uint8_t>) override { return {}; }
};

// Command lines longer than this are dropped, as a modem's buffer would overflow.
constexpr std::size_t kMaxLine = 256;

}  // namespace

std::unique_ptr<RemoteEndpoint> MakeRemoteEndpoint(const ScenarioService& service) {
  switch (service.behaviour) {
    case ServiceBehaviour::kModem:
      // A modem service without a name answers ATI with "Modem".
      return std::make_unique<ModemEndpoint>(service.name.empty() ? "Modem" : service.name);
    case ServiceBehaviour::kSink:
      return std::make_unique<SinkEndpoint>();
    case ServiceBehaviour::kEcho:
      break;
  }
  return std::make_unique<EchoEndpoint>();
}

std::vector<std::uint8_t> ModemEndpoint::Receive(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t byte : bytes) {
    if (online_) {
      // Pluses are held back rather than sent back; any other byte first releases the held ones,
      // so "++x" comes back as sent. A third plus escapes at once, with no pause needed around it.
      if (byte == '+') {
        if (++pluses_ == 3) {
          pluses_ = 0;
          online_ = false;
          Result("OK", out);
        }
        continue;
      }
      out.insert(out.end(), static_cast<std::size_t>(pluses_), '+');
      pluses_ = 0;
      out.push_back(byte);
      continue;
    }
    if (echo_) out.push_back(byte);
    if (byte == '\r') {
      // The line runs at CR, after CR has been echoed. LF is ignored, and characters past kMaxLine
      // are discarded while the rest of the line still runs.
      Command(std::exchange(line_, {}), out);
    } else if (byte != '\n' && line_.size() < kMaxLine) {
      line_ += static_cast<char>(byte);
    }
  }
  return out;
}

void ModemEndpoint::Command(std::string line, std::vector<std::uint8_t>& out) {
  std::transform(line.begin(), line.end(), line.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Upper-casing and removing spaces make "at d 123" the same command as "ATD123".
  line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
  if (line.empty()) return;
  if (!line.starts_with("AT")) {
    Result("ERROR", out);
    return;
  }
  const std::string command = line.substr(2);
  if (command.starts_with("D")) {
    online_ = call_ = true;
    Result("CONNECT 115200", out);
  } else if (command == "O" || command == "O0") {
    // ATO goes back online only while a call from ATD stands that ATH has not ended; otherwise it
    // stays in command mode and reports NO CARRIER.
    online_ = call_;
    Result(call_ ? "CONNECT 115200" : "NO CARRIER", out);
  } else if (command.starts_with("H")) {
    call_ = false;
    Result("OK", out);
  } else if (command.starts_with("I")) {
    Result(identity_, out);
    Result("OK", out);
  } else {
    if (command == "E0") echo_ = false;
    if (command == "E1" || command == "Z" || command == "&F") echo_ = true;
    Result("OK", out);
  }
}

void ModemEndpoint::Result(std::string_view text, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), {'\r', '\n'});
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), {'\r', '\n'});
}

}  // namespace vornik::sim
