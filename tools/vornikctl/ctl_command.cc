/*
 * Turns the argument list after the program name into a CtlCommand in one pass. Option words set
 * fields wherever they stand. The first other word picks a row of kVerbs, and every later word is
 * kept as a positional. After the pass, --help or --version win over everything else, and
 * install's options and --yes are checked against the chosen verb. TakePositionals then counts the
 * positionals against the row and brings addresses and port names into one form. Each rejection
 * puts a German message in `error` and yields no command.
 */
#include "vornikctl/ctl_command.h"

#include <algorithm>
#include <array>
#include <vector>

#include "portrecord/port_name.h"
#include "sdp/address.h"

namespace vornik::ctl {
namespace {

using Verb = CtlCommand::Verb;

// What a command word takes: its positional words, and whether it accepts install's options.
struct VerbRule {
  std::string_view name;
  Verb verb;
  std::size_t least;  // positional words after the command word
  // Upper bound; settings is the only row where the two bounds differ, taking 0 to 2 words.
  std::size_t most;
  std::string_view arguments;  // as the usage text names them, for messages
};

// The size must equal the number of rows. Each Verb except kHelp and kVersion has exactly one row,
// and a verb without a row cannot be typed.
constexpr std::array<VerbRule, 12> kVerbs = {{
    {"devices", Verb::kDevices, 0, 0, ""},
    {"search", Verb::kSearch, 0, 0, ""},
    {"services", Verb::kServices, 1, 1, "ADDR"},
    {"install", Verb::kInstall, 2, 2, "ADDR SERVICE"},
    {"uninstall", Verb::kUninstall, 1, 1, "COMn"},
    {"test", Verb::kTest, 1, 1, "COMn"},
    {"ports", Verb::kPorts, 0, 0, ""},
    {"connections", Verb::kConnections, 0, 0, ""},
    {"pairings", Verb::kPairings, 0, 0, ""},
    {"unpair", Verb::kUnpair, 1, 1, "ADDR"},
    {"agent", Verb::kAgent, 0, 0, ""},
    {"settings", Verb::kSettings, 0, 2, "[NAME [VALUE]]"},
}};

// Linear, case-sensitive lookup, so "Devices" is not found. A miss yields nullptr, which
// ParseCtlCommand reports as an unknown command.
const VerbRule* FindVerb(std::string_view word) {
  const auto found = std::find_if(kVerbs.begin(), kVerbs.end(),
                                  [word](const VerbRule& rule) { return rule.name == word; });
  return found == kVerbs.end() ? nullptr : &*found;
}

// Upper-cases before ParsePortName, so "com5" is read as "COM5". The result is the parser's own
// text of the port, which gives one form whatever was typed.
std::optional<std::string> CanonicalPort(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
    // Only a to z change; any other byte, including the parts of UTF-8 letters, passes through as
    // it is.
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  });
  const std::optional<PortName> port = ParsePortName(upper);
  if (!port) return std::nullopt;
  return port->Text();
}

// Always returns false, so a check can return Fail(...) directly. ParseCtlCommand uses it only to
// set the message and then returns nullopt itself.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

// Fills the positional words of `rule` into `command`.
bool TakePositionals(const VerbRule& rule, const std::vector<std::string>& words,
                     CtlCommand& command, std::string* error) {
  // Counts only the words after the command word. Install with one word, for example, gives "Der
  // Befehl install erwartet ADDR SERVICE.", and a verb without arguments gives "keine Angaben".
  if (words.size() < rule.least || words.size() > rule.most) {
    return Fail(error, "Der Befehl " + std::string(rule.name) + " erwartet " +
                           (rule.arguments.empty() ? std::string("keine Angaben")
                                                   : std::string(rule.arguments)) +
                           ".");
  }
  // Devices, search, ports, connections, pairings and agent take no words and fall to default.
  switch (rule.verb) {
    case Verb::kServices:
    case Verb::kInstall:
    case Verb::kUnpair: {
      // Services, install and unpair all take the address first. The stored form is the canonical
      // one, so later comparisons with the program's addresses are like with like.
      const std::optional<std::string> address = CanonicalAddress(words[0]);
      if (!address) return Fail(error, "Keine Bluetooth-Adresse: " + words[0]);
      command.address = *address;
      if (rule.verb == Verb::kInstall) {
        // An empty argument string can reach here. Otherwise the service is kept exactly as typed,
        // and ChooseService resolves it to a number, name or UUID.
        if (words[1].empty()) return Fail(error, "Kein Dienst angegeben.");
        command.service = words[1];
      }
      return true;
    }
    case Verb::kUninstall:
    case Verb::kTest: {
      const std::optional<std::string> port = CanonicalPort(words[0]);
      if (!port) return Fail(error, "Kein Port: " + words[0]);
      command.port = *port;
      return true;
    }
    case Verb::kSettings:
      // A missing name or value stays unset. The runner uses this to list every setting, show one,
      // or set one.
      if (!words.empty()) command.name = words[0];
      if (words.size() > 1) command.value = words[1];
      return true;
    default:
      return true;
  }
}

}  // namespace

const std::string_view kCtlUsage =
    "Aufruf: vornikctl [--json] BEFEHL [ANGABEN]\n"
    "\n"
    "Befehle:\n"
    "  devices                      bekannte Geräte\n"
    "  search                       Gerätesuche starten\n"
    "  services ADDR                Dienste eines Geräts abfragen\n"
    "  install ADDR SERVICE [--port COMn] [--auth] [--encrypt] [--yes]\n"
    "                               Dienst auf einem Port installieren\n"
    "                               (SERVICE: Nummer, Name oder UUID aus services)\n"
    "  uninstall COMn [--yes]       Dienst des Ports deinstallieren\n"
    "  test COMn                    Verbindung testen\n"
    "  ports                        installierte Ports mit ihrem Gerätepfad\n"
    "  connections                  aktive Verbindungen\n"
    "  pairings                     gekoppelte Geräte\n"
    "  unpair ADDR                  Kopplung löschen\n"
    "  agent                        PIN-Anfragen am Terminal beantworten\n"
    "  settings [NAME [VALUE]]      Einstellungen zeigen oder ändern\n"
    "\n"
    "Optionen:\n"
    "  --json                       Ausgabe als JSON\n"
    "  --help                       diese Hilfe\n"
    "  --version                    Version\n"
    "  --yes                        Rückfragen des Programms mit Ja beantworten\n"
    "\n"
    "Rückgabewerte: 0 erfolgreich, 1 vom Programm abgelehnt, 2 falscher Aufruf,\n"
    "3 Vornik läuft nicht, 4 nicht gefunden, 5 Verbindungstest fehlgeschlagen,\n"
    "6 Fehler auf dem Bus, 7 Zeitüberschreitung.\n";

// Colons become dashes before parsing, so both separators are accepted. AddressText then produces
// the single form used for every comparison.
std::optional<std::string> CanonicalAddress(std::string_view text) {
  std::string dashed(text);
  std::replace(dashed.begin(), dashed.end(), ':', '-');
  const std::optional<BD_ADDR> address = ParseAddressText(dashed);
  if (!address) return std::nullopt;
  return AddressText(*address);
}

std::optional<CtlCommand> ParseCtlCommand(std::span<const std::string> args, std::string* error) {
  CtlCommand command;
  const VerbRule* rule = nullptr;
  std::vector<std::string> words;
  bool help = false;
  bool version = false;
  bool install_option = false;
  // Options are tested before the command-word branch, so they may stand before or after it.
  // Whether they fit the verb is checked only after the loop.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      command.json = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--auth") {
      command.authentication = true;
      install_option = true;
    } else if (arg == "--encrypt") {
      command.encryption = true;
      install_option = true;
    } else if (arg == "--yes") {
      command.confirm = true;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string value;
      if (arg == "--port") {
        // A --port given as the last argument has no value to take.
        if (i + 1 == args.size()) {
          Fail(error, "Der Option --port fehlt der Port.");
          return std::nullopt;
        }
        // Advances i past the value, so the value is not read again as a command word or a
        // positional.
        value = args[++i];
      } else {
        // 7 is the length of "--port=".
        value = arg.substr(7);
      }
      command.port = CanonicalPort(value);
      if (!command.port) {
        Fail(error, "Kein Port: " + value);
        return std::nullopt;
      }
      install_option = true;
    } else if (arg.size() > 1 && arg[0] == '-' && rule == nullptr) {
      Fail(error, "Unbekannte Option: " + arg);
      return std::nullopt;
    } else if (arg.starts_with("--") && rule != nullptr && rule->verb != Verb::kSettings) {
      Fail(error, "Unbekannte Option: " + arg);
      return std::nullopt;
    } else if (rule == nullptr) {
      // The first word that is not an option becomes the command word; every later one is a
      // positional.
      rule = FindVerb(arg);
      if (rule == nullptr) {
        Fail(error, "Unbekannter Befehl: " + arg);
        return std::nullopt;
      }
    } else {
      words.push_back(arg);
    }
  }
  // Help and version return even without a command word or with wrong positionals. Help wins when
  // both are given, but errors found inside the loop still stop first.
  if (help || version) {
    command.verb = help ? Verb::kHelp : Verb::kVersion;
    return command;
  }
  if (rule == nullptr) {
    Fail(error, "Kein Befehl angegeben.");
    return std::nullopt;
  }
  command.verb = rule->verb;
  // This check comes after the loop because the options may stand before the command word.
  if (install_option && command.verb != Verb::kInstall) {
    Fail(error, "Die Optionen --port, --auth und --encrypt gehören zu install.");
    return std::nullopt;
  }
  if (command.confirm && command.verb != Verb::kInstall && command.verb != Verb::kUninstall) {
    Fail(error, "Die Option --yes gehört zu install und uninstall.");
    return std::nullopt;
  }
  if (!TakePositionals(*rule, words, command, error)) return std::nullopt;
  return command;
}

}  // namespace vornik::ctl
