/*
 * Starts the application set up to go with a port's service, using the AutoStart settings. The
 * port name becomes the port's device path below the root. The program and arguments are read from
 * the per-UUID section for remote or own services, the port placeholder in the arguments is
 * replaced by that path, and the result is handed to the starter.
 */
#include "autostart/local_applications.h"

#include <cstdio>
#include <vector>

#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "platform/win_error.h"
#include "portrecord/port_name.h"
#include "shell/settings_store.h"

namespace vornik {
namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::string_view kAutoStartSection = "AutoStart";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not expanded again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// Formats each of sixteen picked bytes as two uppercase hex digits, joined by hyphens, to form the
// settings key for a service.
std::string UuidKeyText(const Uuid& uuid) {
  static constexpr int kByteOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 10, 11, 12, 13, 14, 15};
  std::string text;
  for (const int index : kByteOrder) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", uuid[static_cast<std::size_t>(index)]);
    if (!text.empty()) text += '-';
    text += digits;
  }
  return text;
}

// Splits on '#'. Empty text gives no arguments, but empty fields are kept: "a##b" gives "a", "",
// "b", and "a#" gives "a", "".
std::vector<std::string> SplitApplicationArguments(std::string_view text) {
  std::vector<std::string> arguments;
  if (text.empty()) return arguments;
  std::size_t begin = 0;
  for (std::size_t hash = text.find('#'); hash != std::string_view::npos; hash = text.find('#', begin)) {
    arguments.emplace_back(text.substr(begin, hash - begin));
    begin = hash + 1;
  }
  arguments.emplace_back(text.substr(begin));
  return arguments;
}

bool LocalApplications::StartApplication(std::string_view port_name, const Uuid& uuid, bool remote) {
  // The port's device path; only a port name may become a path.
  if (port_name.starts_with(kDevicePrefix)) port_name.remove_prefix(kDevicePrefix.size());
  const std::optional<PortName> port = ParsePortName(port_name);
  if (!port) return false;
  const std::string device_path = DevicePath(root_, port->Text()).string();

  SettingsStore store(registry_);
  store.Open();
  // Both the global switch and the service's own switch must be nonzero, and a missing value reads
  // as zero.
  if (store.ReadInteger(kAutoStartSection, "Enabled", 0) == 0) return false;
  // For example, a remote service reads from "AutoStart\RemoteServices\" followed by its UUID key.
  const std::string section = std::string(kAutoStartSection) +
                              (remote ? "\\RemoteServices\\" : "\\OwnServices\\") +
                              UuidKeyText(uuid);
  if (store.ReadInteger(section, "Enabled", 0) == 0) return false;
  // The settings hold ANSI texts; the system's names and arguments are UTF-8.
  const std::string program = Cp1252ToUtf8(store.ReadString(section, "AppName", ""));
  // A section with no program configured starts nothing.
  if (program.empty()) return false;
  std::string arguments = Cp1252ToUtf8(store.ReadString(section, "AppArgs", ""));
  ReplaceAll(arguments, kPortPlaceholder, device_path);

  std::vector<std::string> argv{program};
  for (std::string& argument : SplitApplicationArguments(arguments)) argv.push_back(std::move(argument));
  // A program that cannot be started is no started application: the caller's hint then tells
  // the user to open the port from an application.
  return starter_.Start(argv) == kErrorSuccess;
}

}  // namespace vornik
