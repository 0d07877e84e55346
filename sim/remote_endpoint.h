#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace vornik::sim {

// The remote side of a connected virtual port: takes the bytes an application wrote and gives
// back what the remote service answers, at once.
class RemoteEndpoint {
 public:
  virtual ~RemoteEndpoint() = default;
  virtual std::vector<std::uint8_t> Receive(std::span<const std::uint8_t> bytes) = 0;
};

std::unique_ptr<RemoteEndpoint> MakeRemoteEndpoint(const ScenarioService& service);

// A Hayes modem as phones offered it for dial-up networking. In command mode it echoes what it
// gets (until ATE0) and answers each command line (ended by CR) with a result code: AT, ATZ,
// AT&F, ATE0/1, ATH, ATI (its name) and any other AT command give OK; ATD gives CONNECT and
// switches to data mode, where bytes come straight back; "+++" returns to command mode with OK,
// and ATO goes back online. A line that does not start with AT gives ERROR.
class ModemEndpoint final : public RemoteEndpoint {
 public:
  explicit ModemEndpoint(std::string identity) : identity_(std::move(identity)) {}
  std::vector<std::uint8_t> Receive(std::span<const std::uint8_t> bytes) override;

 private:
  void Command(std::string line, std::vector<std::uint8_t>& out);
  static void Result(std::string_view text, std::vector<std::uint8_t>& out);

  std::string identity_;
  std::string line_;
  bool echo_ = true;
  bool online_ = false;  // data mode
  bool call_ = false;    // a connection stands (also while escaped to command mode)
  int pluses_ = 0;       // '+' held back in data mode
};

}  // namespace vornik::sim
