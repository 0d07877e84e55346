#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vornik::ctl {

// One call of vornikctl, as its command line states it. Addresses and port names are already
// checked and in the program's form ("00-80-37-1F-22-5B", "COM5").
struct CtlCommand {
  enum class Verb {
    kHelp,
    kVersion,
    kDevices,
    kSearch,
    kServices,
    kInstall,
    kUninstall,
    kTest,
    kPorts,
    kConnections,
    kPairings,
    kUnpair,
    kAgent,
    kSettings,
  };

  Verb verb = Verb::kHelp;
  bool json = false;
  std::string address;                // services, install, unpair
  std::string service;                // install: the service's name or its number in `services`
  std::optional<std::string> port;    // install --port; uninstall and test: always set
  bool authentication = false;        // install --auth
  bool encryption = false;            // install --encrypt
  bool confirm = false;               // install and uninstall --yes: the program's question answered yes
  std::optional<std::string> name;    // settings NAME
  std::optional<std::string> value;   // settings NAME VALUE

  bool operator==(const CtlCommand&) const = default;
};

// The usage text, for --help.
extern const std::string_view kCtlUsage;

// Parses the arguments after the program's name (UTF-8); on failure a German message for the
// user is put in `error`. Options may stand anywhere after the command word or before it.
std::optional<CtlCommand> ParseCtlCommand(std::span<const std::string> args, std::string* error);

// "00-80-37-1f-22-5b" and "00:80:37:1F:22:5B" both become "00-80-37-1F-22-5B"; empty for
// anything else.
std::optional<std::string> CanonicalAddress(std::string_view text);

}  // namespace vornik::ctl
