#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornikctl/vornik_client.h"

namespace vornik::ctl {

// The listings of vornikctl, each as a table for a person (German headings, the window's texts)
// and as JSON for a script (English keys, numbers as numbers). JSON texts are what the program
// sent; bytes that are not UTF-8 are replaced when printed (DumpJson).

std::string DevicesText(const std::vector<DeviceRecord>& devices);
nlohmann::json DevicesJson(const std::vector<DeviceRecord>& devices);

std::string ServicesText(const DeviceRecord& device);
nlohmann::json ServicesJson(const DeviceRecord& device);

std::string PortsText(const std::vector<PortRecord>& ports);
nlohmann::json PortsJson(const std::vector<PortRecord>& ports);

std::string ConnectionsText(const std::vector<ConnectionRecord>& connections);
nlohmann::json ConnectionsJson(const std::vector<ConnectionRecord>& connections);

std::string PairingsText(const std::vector<PairingRecord>& pairings);
nlohmann::json PairingsJson(const std::vector<PairingRecord>& pairings);

// The settings by name, with the adapter's local name as the setting "Name".
std::string SettingsText(const std::map<std::string, SettingValue>& settings);
nlohmann::json SettingsJson(const std::map<std::string, SettingValue>& settings);
std::string SettingText(const SettingValue& value);

// The connection state of a device as the active connections show it ("Verbunden"); empty for
// none or a state the window has no text for.
std::string ConnectionStateText(std::uint32_t state);

// One JSON document, indented, with a line break at the end.
std::string DumpJson(const nlohmann::json& json);

}  // namespace vornik::ctl
