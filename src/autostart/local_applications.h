#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "ports/port_seams.h"
#include "autostart/process_starter.h"
#include "sdp/uuid.h"

namespace vornik {

// The text that keys a service class in the autostart settings: the 16 bytes, two upper-case
// hexadecimal digits each, joined by "-", in the byte order 0 … 8, 8, 10 … 15. The ninth byte is
// written twice and the tenth left out; stored settings are keyed by exactly this form
// (00-00-11-01-00-00-10-00-80-80-00-80-5F-9B-34-FB for the Serial Port class).
std::string UuidKeyText(const Uuid& uuid);

// Starts the application that the settings name for a port's service class and side:
// "AutoStart"/"Enabled" switches the whole feature, and "AutoStart\RemoteServices\<key text>" or
// "AutoStart\OwnServices\<key text>" hold "Enabled", "AppName" and "AppArgs". In the arguments
// "($PORTNAME)" stands for the port's device path; "#" separates the arguments. The process is not
// waited for and not kept.
//
// `registry` and `starter` outlive the object. User-interface thread only.
class LocalApplications final : public ApplicationStarter {
 public:
  static constexpr std::string_view kPortPlaceholder = "($PORTNAME)";

  LocalApplications(Registry& registry, std::filesystem::path root, ProcessStarter& starter)
      : registry_(registry), root_(std::move(root)), starter_(starter) {}

  // True when an application was started for the port; false when none is configured, the port
  // name is not a port's, or the program could not be started.
  bool StartApplication(std::string_view port_name, const Uuid& uuid, bool remote) override;

 private:
  Registry& registry_;
  std::filesystem::path root_;
  ProcessStarter& starter_;
};

// The arguments that an "AppArgs" text gives: the text split at every "#"; no arguments for an
// empty text, an empty argument between two "#" in a row.
std::vector<std::string> SplitApplicationArguments(std::string_view text);

}  // namespace vornik
