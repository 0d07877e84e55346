/*
 * Carries out one parsed vornikctl command against a VornikClient and turns the outcome into an
 * exit code. RunCtlCommand builds a short-lived Command, and its Run dispatches on the verb. Each
 * handler reads the program's objects or calls the client, then prints a table or JSON to the out
 * stream. Each failure is written to the error stream, and a failed call status gets its code from
 * ExitFor. Install and uninstall call again with confirmation when the program asks a question and
 * --yes or the person agrees.
 */
#include "vornikctl/ctl_tool.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>
#include <string>

#include "vornikctl/ctl_output.h"

namespace vornik::ctl {
namespace {

using Verb = CtlCommand::Verb;

// Lower-cases ASCII only. Other bytes, such as UTF-8 umlauts, are kept, so those letters still
// compare by case.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// A 16- or 32-bit UUID alias ("0x1101", "1101") as the full form the program shows.
std::string FullUuid(const std::string& text) {
  // Example: "0x1101" loses its prefix, is padded to eight digits and becomes
  // "00001101-0000-1000-8000-00805f9b34fb".
  std::string digits = Lower(text);
  if (digits.starts_with("0x")) digits = digits.substr(2);
  // Text that is not one to eight hex digits is treated as a full UUID and only lower-cased, so a
  // typed full UUID still matches Lower(service.uuid).
  if (digits.empty() || digits.size() > 8 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    return Lower(text);
  }
  return std::string(8 - digits.size(), '0') + digits + "-0000-1000-8000-00805f9b34fb";
}

// Runs one command against the client; every way out goes through Fail or returns kOk.
class Command {
 public:
  // Holds only references, so the command, client and streams must outlive Run.
  Command(const CtlCommand& command, VornikClient& client, const CtlStreams& streams)
      : command_(command), client_(client), streams_(streams) {}

  // Each verb with a single program call returns from its own handler; help, version and agent
  // break out and end as a usage error.
  CtlExit Run() {
    switch (command_.verb) {
      case Verb::kDevices: return Devices();
      case Verb::kSearch: return Search();
      case Verb::kServices: return Services();
      case Verb::kInstall: return Install();
      case Verb::kUninstall: return Uninstall();
      case Verb::kTest: return Test();
      case Verb::kPorts: return Ports();
      case Verb::kConnections: return Connections();
      case Verb::kPairings: return Pairings();
      case Verb::kUnpair: return Unpair();
      case Verb::kSettings: return Settings();
      case Verb::kHelp:
      case Verb::kVersion:
      case Verb::kAgent: break;
    }
    return Fail(CtlExit::kUsage, "Dieser Befehl ist kein einzelner Aufruf des Programms.");
  }

 private:
  // Prefixes each message with "vornikctl: " and passes the exit code through, so handlers can
  // return Fail(...) in one step.
  CtlExit Fail(CtlExit exit, const std::string& message) {
    streams_.err << "vornikctl: " << message << "\n";
    return exit;
  }
  // The program's message becomes the text, and ExitFor chooses the code.
  CtlExit Fail(const CallStatus& status) { return Fail(ExitFor(status), status.message); }

  // Prints a listing as a table or, with --json, as JSON; only the one asked for is made.
  template <typename Text, typename Json>
  CtlExit Print(Text text, Json json) {
    // Only one of the two lambdas is called, so the unused form is never built.
    streams_.out << (command_.json ? DumpJson(json()) : text());
    return CtlExit::kOk;
  }

  // On failure the status is reported and its exit code is stored in *exit; false tells the
  // handler to return that code.
  bool Read(ProgramObjects* objects, CtlExit* exit) {
    const CallStatus status = client_.Objects(objects);
    if (!status.ok()) *exit = Fail(status);
    return status.ok();
  }

  // Compares against the canonical address from the command line. The result points into `objects`
  // and is valid only until `objects` is filled again.
  const DeviceRecord* FindDevice(const ProgramObjects& objects) {
    const auto found = std::find_if(objects.devices.begin(), objects.devices.end(),
                                    [&](const DeviceRecord& d) { return d.address == command_.address; });
    return found == objects.devices.end() ? nullptr : &*found;
  }

  // The device named on the command line with its services, queried first when none are known.
  const DeviceRecord* DeviceWithServices(ProgramObjects* objects, CtlExit* exit) {
    if (!Read(objects, exit)) return nullptr;
    const DeviceRecord* device = FindDevice(*objects);
    if (device == nullptr) {
      *exit = Fail(CtlExit::kNotFound, "Das Gerät " + command_.address + " ist nicht bekannt.");
      return nullptr;
    }
    // When services are already known, no query is made.
    if (!device->services.empty()) return device;
    if (const CallStatus status = client_.QueryServices(device->path); !status.ok()) {
      *exit = Fail(status);
      return nullptr;
    }
    // After the query the objects are read again, and the device is looked up anew because the
    // earlier pointer pointed into the lists being replaced.
    if (!Read(objects, exit)) return nullptr;
    device = FindDevice(*objects);
    if (device == nullptr) *exit = Fail(CtlExit::kNotFound, "Das Gerät " + command_.address + " ist nicht bekannt.");
    return device;
  }

  // The person's yes to the program's question, or no when nobody is there to ask.
  bool AskedYes(const std::string& question) {
    // --yes answers without asking. Without an interactive terminal the answer is no, so a script
    // never waits for input.
    if (command_.confirm) return true;
    if (!streams_.interactive) return false;
    // The question goes to the error stream, which keeps the out stream for the table or JSON.
    streams_.err << question << " (ja/nein): ";
    streams_.err.flush();
    std::string answer;
    // End of input counts as no.
    if (!std::getline(streams_.in, answer)) return false;
    answer = Lower(answer);
    return answer == "j" || answer == "ja" || answer == "y" || answer == "yes";
  }

  // Calls `call(confirm)` and, when the program asks a question that is answered yes, again with
  // the question confirmed.
  template <typename Call>
  CallStatus WithQuestion(Call call) {
    // The first call already carries --yes when it was given. A call is therefore made at most
    // twice, and the person is asked at most once.
    CallStatus status = call(command_.confirm);
    if (status.kind == CallStatus::Kind::kProgramError && status.name == kErrorQuestion &&
        !command_.confirm && AskedYes(status.message)) {
      status = call(true);
    }
    return status;
  }

  CtlExit Devices() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    if (!Read(&objects, &exit)) return exit;
    return Print([&] { return DevicesText(objects.devices); }, [&] { return DevicesJson(objects.devices); });
  }

  CtlExit Search() {
    CallStatus status = client_.StartSearch();
    // kErrorNotPossible is turned into success only when the adapter already reports a search in
    // progress.
    if (status.kind == CallStatus::Kind::kProgramError && status.name == kErrorNotPossible) {
      // A search that runs already is as good as one started; anything else that disables the
      // window's button (no driver) is the program's refusal.
      ProgramObjects objects;
      CtlExit exit = CtlExit::kOk;
      if (!Read(&objects, &exit)) return exit;
      if (objects.adapter.searching) status = CallStatus::Ok();
    }
    if (!status.ok()) return Fail(status);
    // Waits until the program reports the search finished; a timeout becomes exit 7 through
    // ExitFor.
    if (status = client_.WaitForSearchEnd(); !status.ok()) return Fail(status);
    // Devices reads the objects again, so the listing includes what the search found.
    return Devices();
  }

  CtlExit Services() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    const DeviceRecord* device = DeviceWithServices(&objects, &exit);
    if (device == nullptr) return exit;
    return Print([&] { return ServicesText(*device); }, [&] { return ServicesJson(*device); });
  }

  // The service that SERVICE names: its number in the listing, its name or its UUID.
  const ServiceRecord* ChooseService(const DeviceRecord& device, CtlExit* exit) {
    const std::string& wanted = command_.service;
    std::size_t number = 0;
    // A word made only of decimal digits is taken solely as a listing number. "3" picks the third
    // service, while "0" or a number past the end falls through to not found without a name or
    // UUID match. A bare alias such as "1101" is therefore a number, while "0x1101" reaches the
    // UUID match.
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
    if (error == std::errc() && end == wanted.data() + wanted.size()) {
      if (number >= 1 && number <= device.services.size()) return &device.services[number - 1];
    } else {
      std::vector<const ServiceRecord*> matches;
      for (const ServiceRecord& service : device.services) {
        // Names match regardless of ASCII case, and UUIDs also match their short alias forms
        // through FullUuid.
        if (Lower(service.name) == Lower(wanted) || Lower(service.uuid) == FullUuid(wanted)) {
          matches.push_back(&service);
        }
      }
      if (matches.size() == 1) return matches.front();
      // Several matches, for example two services with the same name, are a usage error that
      // points to the number instead.
      if (matches.size() > 1) {
        *exit = Fail(CtlExit::kUsage, "Mehrere Dienste passen zu " + wanted +
                                          "; bitte die Nummer aus \"vornikctl services\" angeben.");
        return nullptr;
      }
    }
    *exit = Fail(CtlExit::kNotFound, "Das Gerät " + command_.address + " hat keinen Dienst " + wanted + ".");
    return nullptr;
  }

  CtlExit Install() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    const DeviceRecord* device = DeviceWithServices(&objects, &exit);
    if (device == nullptr) return exit;
    const ServiceRecord* service = ChooseService(*device, &exit);
    if (service == nullptr) return exit;
    InstallOptions options;
    // The port may be unset; the program reports the port it used in `port`.
    options.port = command_.port;
    options.authentication = command_.authentication;
    options.encryption = command_.encryption;
    std::string port;
    // The lambda sets confirm on each call, so the second call after a yes goes out confirmed.
    const CallStatus status = WithQuestion([&](bool confirm) {
      options.confirm = confirm;
      return client_.Install(service->path, options, &port);
    });
    if (!status.ok()) return Fail(status);
    std::string path;
    // Looks up the device path of the port just installed, so it can be printed next to the port's
    // name.
    if (const CallStatus found = client_.PortDevicePath(port, &path); !found.ok()) return Fail(found);
    return Print([&] { return port + "  " + path + "\n"; },
                 [&] { return nlohmann::json({{"port", port}, {"device_path", path}}); });
  }

  // The port named on the command line as the program lists it; empty when nothing is installed
  // there (or, with `remote_only`, no remote service).
  std::optional<PortRecord> InstalledPort(bool remote_only, CtlExit* exit) {
    ProgramObjects objects;
    if (!Read(&objects, exit)) return std::nullopt;
    const auto found = std::find_if(objects.ports.begin(), objects.ports.end(), [&](const PortRecord& p) {
      // command_.port is always set here, because the parser requires a port for uninstall and
      // test.
      return p.name == *command_.port && !(remote_only && p.own);
    });
    if (found == objects.ports.end()) {
      *exit = Fail(CtlExit::kNotFound, "Auf " + *command_.port + " ist kein " +
                                           (remote_only ? "fremder " : "") + "Dienst installiert.");
      return std::nullopt;
    }
    return *found;
  }

  CtlExit Uninstall() {
    CtlExit exit = CtlExit::kOk;
    // Both own and remote ports may be uninstalled, and the port's kind picks the client call.
    const std::optional<PortRecord> port = InstalledPort(false, &exit);
    if (!port) return exit;
    const CallStatus status = WithQuestion([&](bool confirm) {
      return port->own ? client_.UninstallOwnService(port->name, confirm) : client_.UninstallPort(port->name, confirm);
    });
    return status.ok() ? CtlExit::kOk : Fail(status);
  }

  CtlExit Test() {
    CtlExit exit = CtlExit::kOk;
    // A port that holds an own service reports not found before any test call is made.
    if (!InstalledPort(true, &exit)) return exit;
    TestResult result;
    if (const CallStatus status = client_.TestPort(*command_.port, &result); !status.ok()) return Fail(status);
    // Print's result is ignored because the exit code reflects the test: after printing, a failed
    // connection gives kTestFailed (5).
    Print([&] { return result.message + "\n"; },
          [&] {
            return nlohmann::json({{"port", *command_.port}, {"connected", result.connected}, {"message", result.message}});
          });
    return result.connected ? CtlExit::kOk : CtlExit::kTestFailed;
  }

  CtlExit Ports() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    if (!Read(&objects, &exit)) return exit;
    return Print([&] { return PortsText(objects.ports); }, [&] { return PortsJson(objects.ports); });
  }

  CtlExit Connections() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    if (!Read(&objects, &exit)) return exit;
    return Print([&] { return ConnectionsText(objects.connections); }, [&] { return ConnectionsJson(objects.connections); });
  }

  // The pairings as the page shows them when it is opened.
  bool ReadPairings(ProgramObjects* objects, CtlExit* exit) {
    // Reloads before reading, so the objects read contain the reloaded pairings.
    if (const CallStatus status = client_.ReloadPairings(); !status.ok()) {
      *exit = Fail(status);
      return false;
    }
    return Read(objects, exit);
  }

  CtlExit Pairings() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    if (!ReadPairings(&objects, &exit)) return exit;
    return Print([&] { return PairingsText(objects.pairings); }, [&] { return PairingsJson(objects.pairings); });
  }

  CtlExit Unpair() {
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    if (!ReadPairings(&objects, &exit)) return exit;
    const bool paired = std::any_of(objects.pairings.begin(), objects.pairings.end(),
                                    [&](const PairingRecord& p) { return p.address == command_.address; });
    // Checked here so that an unknown address gives kNotFound with a German message before any
    // delete is sent.
    if (!paired) return Fail(CtlExit::kNotFound, "Mit " + command_.address + " besteht keine Kopplung.");
    const CallStatus status = client_.DeletePairing(command_.address);
    return status.ok() ? CtlExit::kOk : Fail(status);
  }

  CtlExit Settings() {
    std::map<std::string, SettingValue> settings;
    if (const CallStatus status = client_.Settings(&settings); !status.ok()) return Fail(status);
    ProgramObjects objects;
    CtlExit exit = CtlExit::kOk;
    if (!Read(&objects, &exit)) return exit;
    // The adapter's name joins the settings as "Name" and replaces any entry of that name. It is
    // written through SetLocalName, not SetSetting.
    settings["Name"] = objects.adapter.name;
    if (!command_.name) return Print([&] { return SettingsText(settings); }, [&] { return SettingsJson(settings); });
    const std::string wanted = Lower(*command_.name);
    // "pin" matches in any case and can only be written; it is not among the listed settings.
    if (wanted == "pin") {
      if (!command_.value) return Fail(CtlExit::kUsage, "Die PIN lässt sich nur setzen, nicht lesen.");
      const CallStatus status = client_.SetPin(*command_.value);
      return status.ok() ? CtlExit::kOk : Fail(status);
    }
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const auto& setting) { return Lower(setting.first) == wanted; });
    if (found == settings.end()) return Fail(CtlExit::kNotFound, "Unbekannte Einstellung: " + *command_.name);
    const auto& [name, current] = *found;
    if (!command_.value) {
      return Print([&] { return SettingText(current) + "\n"; }, [&] { return SettingsJson({{name, current}}); });
    }
    // The new value takes the type of the current one, so a bool setting accepts "ja" or "off".
    const std::optional<SettingValue> value = ParseLike(current, *command_.value);
    if (!value) return Fail(CtlExit::kUsage, "Ungültiger Wert für " + name + ": " + *command_.value);
    // For "Name" the parsed value is always a string, because the adapter name was stored as a
    // string above.
    const CallStatus status = name == "Name" ? client_.SetLocalName(std::get<std::string>(*value))
                                             : client_.SetSetting(name, *value);
    return status.ok() ? CtlExit::kOk : Fail(status);
  }

  // VALUE read as the kind of the setting's current value.
  static std::optional<SettingValue> ParseLike(const SettingValue& current, const std::string& text) {
    // Any text is a valid string value, including an empty one.
    if (std::holds_alternative<std::string>(current)) return SettingValue(text);
    if (std::holds_alternative<bool>(current)) {
      const std::string word = Lower(text);
      if (word == "true" || word == "1" || word == "ja" || word == "on") return SettingValue(true);
      if (word == "false" || word == "0" || word == "nein" || word == "off") return SettingValue(false);
      return std::nullopt;
    }
    // Values that are neither string nor bool are read as a whole decimal int32, so "12x" or an
    // out-of-range number fails.
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return SettingValue(number);
  }

  const CtlCommand& command_;
  VornikClient& client_;
  const CtlStreams& streams_;
};

}  // namespace

// A program error named kErrorNotFound gives exit 4. Every other program error, including an
// unanswered question, gives exit 1.
CtlExit ExitFor(const CallStatus& status) {
  switch (status.kind) {
    case CallStatus::Kind::kOk: return CtlExit::kOk;
    case CallStatus::Kind::kNotRunning: return CtlExit::kNotRunning;
    case CallStatus::Kind::kBusError: return CtlExit::kBusError;
    case CallStatus::Kind::kTimeout: return CtlExit::kTimeout;
    case CallStatus::Kind::kProgramError: break;
  }
  return status.name == kErrorNotFound ? CtlExit::kNotFound : CtlExit::kRefused;
}

// The Command exists only for the length of this call.
int RunCtlCommand(const CtlCommand& command, VornikClient& client, const CtlStreams& streams) {
  return ExitCode(Command(command, client, streams).Run());
}

}  // namespace vornik::ctl
