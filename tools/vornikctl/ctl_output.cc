/*
 * Renders the program's objects for vornikctl in two forms. Each listing fills a TextTable with
 * German headings and returns its rendered text, and a matching function builds a JSON array or
 * object with English keys. Small helpers give raw values the window's wording: device classes in
 * hex, booleans as ja/nein, and connection states as text. Connection rows arrive as maps from
 * heading to cell, so their columns are gathered from every row and ordered by the window's known
 * column names.
 */
#include "vornikctl/ctl_output.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "vornikctl/text_table.h"

namespace vornik::ctl {
namespace {

// Keeps the low 24 bits and prints them as six upper-case hex digits, so 0x1F00 becomes
// "0x001F00". The 16-byte buffer holds those 8 characters and the terminator.
std::string ClassText(std::uint32_t device_class) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", device_class & 0xFFFFFFu);
  return text;
}

std::string YesNo(bool value) { return value ? "ja" : "nein"; }

// The active connections' columns in the window's order; the bus hands the row over as a map.
constexpr std::array<std::string_view, 8> kConnectionColumns = {
    "Gerät", "Dienst", "Port", "Status", "empfangene", "gesendete", "Empfangsrate", "Senderate"};

// Matches by prefix, so a heading with more text after a known name takes that name's rank;
// "Empfangsrate (B/s)" ranks 6. Unknown headings get rank 8 and sort after all eight known
// columns.
std::size_t ColumnRank(const std::string& heading) {
  for (std::size_t rank = 0; rank < kConnectionColumns.size(); ++rank) {
    if (heading.starts_with(kConnectionColumns[rank])) return rank;
  }
  return kConnectionColumns.size();
}

// Collects each distinct heading in first-seen order across all rows and then orders them by rank.
// The stable sort keeps first-seen order among unknown headings and among headings that share a
// rank.
std::vector<std::string> ConnectionHeadings(const std::vector<ConnectionRecord>& connections) {
  std::vector<std::string> headings;
  for (const ConnectionRecord& connection : connections) {
    for (const auto& [heading, cell] : connection.cells) {
      if (std::find(headings.begin(), headings.end(), heading) == headings.end()) {
        headings.push_back(heading);
      }
    }
  }
  std::stable_sort(headings.begin(), headings.end(), [](const std::string& a, const std::string& b) {
    return ColumnRank(a) < ColumnRank(b);
  });
  return headings;
}

}  // namespace

std::string ConnectionStateText(std::uint32_t state) {
  // Indexed by the state number. State 0 has no text, so it and any state from 6 upward give an
  // empty cell; 2 gives "Verbunden".
  static constexpr std::array<std::string_view, 6> kTexts = {"",          "Öffnen", "Verbunden",
                                                             "Schließen", "warte",  "inaktiv"};
  return state < kTexts.size() ? std::string(kTexts[state]) : std::string();
}

std::string DevicesText(const std::vector<DeviceRecord>& devices) {
  TextTable table({"Adresse", "Name", "Klasse", "Dienste", "Installiert", "Verbindung"});
  for (const DeviceRecord& device : devices) {
    // The Dienste column shows only how many services are known for the device; ServicesText lists
    // them.
    table.AddRow({device.address, device.name, ClassText(device.device_class),
                  std::to_string(device.services.size()), YesNo(device.installed),
                  ConnectionStateText(device.connection_state)});
  }
  return table.Render();
}

nlohmann::json DevicesJson(const std::vector<DeviceRecord>& devices) {
  nlohmann::json list = nlohmann::json::array();
  for (const DeviceRecord& device : devices) {
    // Unlike the table, JSON keeps the class and the connection state as plain numbers and nests
    // the full service list.
    list.push_back({{"address", device.address},
                    {"name", device.name},
                    {"class", device.device_class},
                    {"connection_state", device.connection_state},
                    {"installed", device.installed},
                    {"services", ServicesJson(device)}});
  }
  return list;
}

std::string ServicesText(const DeviceRecord& device) {
  TextTable table({"Nr", "Name", "UUID", "Port"});
  for (std::size_t i = 0; i < device.services.size(); ++i) {
    const ServiceRecord& service = device.services[i];
    // Numbers start at 1 and follow the record order. ChooseService reads a typed number against
    // this same order, so both must keep it.
    table.AddRow({std::to_string(i + 1), service.name, service.uuid, service.port});
  }
  return table.Render();
}

nlohmann::json ServicesJson(const DeviceRecord& device) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < device.services.size(); ++i) {
    const ServiceRecord& service = device.services[i];
    list.push_back({{"number", i + 1},
                    {"name", service.name},
                    {"uuid", service.uuid},
                    {"port", service.port.empty() ? nlohmann::json() : nlohmann::json(service.port)}});
  }
  return list;
}

std::string PortsText(const std::vector<PortRecord>& ports) {
  TextTable table({"Port", "Art", "Dienst", "Gerät", "Adresse", "Geöffnet", "Gerätepfad"});
  for (const PortRecord& port : ports) {
    // The Geöffnet cell stays empty for own services; the device and address cells show whatever
    // the record holds.
    table.AddRow({port.name, port.own ? "Eigener Dienst" : "Fremder Dienst", port.service, port.device_name,
                  port.address, port.own ? "" : YesNo(port.open), port.device_path});
  }
  return table.Render();
}

nlohmann::json PortsJson(const std::vector<PortRecord>& ports) {
  nlohmann::json list = nlohmann::json::array();
  for (const PortRecord& port : ports) {
    // Own ports get four keys. Remote ports add the device name, address, security flags and open
    // state.
    if (port.own) {
      list.push_back(
          {{"port", port.name}, {"kind", "own"}, {"service", port.service}, {"device_path", port.device_path}});
      continue;
    }
    list.push_back({{"port", port.name},
                    {"kind", "remote"},
                    {"service", port.service},
                    {"device_name", port.device_name},
                    {"address", port.address},
                    {"authentication", port.authentication},
                    {"encryption", port.encryption},
                    {"open", port.open},
                    {"device_path", port.device_path}});
  }
  return list;
}

std::string ConnectionsText(const std::vector<ConnectionRecord>& connections) {
  const std::vector<std::string> headings = ConnectionHeadings(connections);
  // The columns come from the rows themselves, so an empty list gives a table with no columns.
  TextTable table(headings);
  for (const ConnectionRecord& connection : connections) {
    std::vector<std::string> cells;
    for (const std::string& heading : headings) {
      const auto cell = connection.cells.find(heading);
      // A row that lacks a heading another row has gets an empty cell, so every row is as wide as
      // the heading list.
      cells.push_back(cell == connection.cells.end() ? std::string() : cell->second);
    }
    table.AddRow(std::move(cells));
  }
  return table.Render();
}

nlohmann::json ConnectionsJson(const std::vector<ConnectionRecord>& connections) {
  nlohmann::json list = nlohmann::json::array();
  for (const ConnectionRecord& connection : connections) {
    // JSON keeps the raw map, so its keys are the program's headings as sent and do not follow the
    // table's column order.
    list.push_back({{"port", connection.port}, {"cells", connection.cells}});
  }
  return list;
}

std::string PairingsText(const std::vector<PairingRecord>& pairings) {
  TextTable table({"Name", "Bluetooth Adresse"});
  for (const PairingRecord& pairing : pairings) table.AddRow({pairing.name, pairing.address});
  return table.Render();
}

nlohmann::json PairingsJson(const std::vector<PairingRecord>& pairings) {
  nlohmann::json list = nlohmann::json::array();
  for (const PairingRecord& pairing : pairings) {
    list.push_back({{"address", pairing.address}, {"name", pairing.name}});
  }
  return list;
}

std::string SettingText(const SettingValue& value) {
  // Booleans print as true/false here, not ja/nein. The printed text can be typed back as a value
  // that ParseLike accepts.
  if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
  // Any value that is neither bool nor int32 is read as the string alternative.
  return std::get<std::string>(value);
}

std::string SettingsText(const std::map<std::string, SettingValue>& settings) {
  TextTable table({"Name", "Wert"});
  for (const auto& [name, value] : settings) table.AddRow({name, SettingText(value)});
  return table.Render();
}

nlohmann::json SettingsJson(const std::map<std::string, SettingValue>& settings) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [name, value] : settings) {
    // std::visit stores each alternative with its own JSON type, so booleans stay booleans and
    // numbers stay numbers.
    std::visit([&](const auto& held) { object[name] = held; }, value);
  }
  return object;
}

std::string DumpJson(const nlohmann::json& json) {
  // Two-space indent with non-ASCII kept as it is. error_handler_t::replace makes dump substitute
  // invalid UTF-8 bytes instead of throwing.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vornik::ctl
