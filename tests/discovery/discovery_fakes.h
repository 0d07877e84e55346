/*
 * Shared helpers and fakes for the discovery tests. There are builders for an environment's
 * services, a found device and an SDP-backed service, plus fakes of the remote ports, the device
 * connections and the discovery driver. The fakes keep what they were asked in public members
 * (call logs, port maps, names, sent commands) that tests fill and read directly. FakeRemotePorts
 * can also report installs to a ServicePortMarks, so an install made through it shows on the tree
 * when marks points at the environment.
 */
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "discovery/device_connections.h"
#include "discovery/discovery_driver.h"
#include "discovery/environment.h"
#include "discovery/remote_ports.h"

namespace vornik {

// The services of an environment whose page shows no images, help or rights.
inline EnvironmentServices PlainEnvironment(EventLoop& loop, UiServices& ui, PageControl& pages) {
  // Every callback is null and both image lists are empty, for an environment whose page matters
  // only for its settings.
  return {.loop = loop,
          .ui = ui,
          .pages = pages,
          .device_images = {},
          .state_images = {},
          .set_help_text = nullptr,
          .may_install = nullptr,
          .auto_install_on_port = nullptr};
}

// The byte goes into address index 0, the one shown last, so Found(0x56) appears as
// 00-00-00-00-00-56. The default class is the one the details test decodes as Computer and Laptop.
// The page scan values are fixed so that copies and name requests can be checked against them.
inline TDeviceInfo Found(std::uint8_t last, ClassOfDeviceBytes cod = {0x0C, 0x01, 0x12}) {
  TDeviceInfo found;
  found.address = {last, 0x00, 0x00, 0x00, 0x00, 0x00};
  found.class_of_device = cod;
  found.page_scan_repetition_mode = 1;
  found.page_scan_mode = 2;
  return found;
}

// Gives the same address that Found(last) stores, so lookups match devices added through Found.
inline BD_ADDR Address(std::uint8_t last) { return Found(last).address; }

// Defaults to an RFCOMM record on SCN 1; the record is moved into the TService, which owns it from
// then on.
inline std::unique_ptr<TService> Service(std::string name, const Uuid& uuid,
                                         std::uint8_t type = kSdpTypeRfcomm, std::uint8_t scn = 1) {
  auto record = std::make_unique<SDPRecord>();
  record->service_name = std::move(name);
  record->uuid = uuid;
  record->type = type;
  record->scn = scn;
  return std::make_unique<TService>(std::move(record));
}

// Remote ports that remember what the tree asked of them.
class FakeRemotePorts final : public RemotePorts {
 public:
  // Logs the call and, when marks is set, marks the service with port COM7, so install tests see
  // the node text change.
  void InstallFromTree(TDeviceInfo& device, TService& service) override {
    calls.push_back("install " + service.Record()->service_name);
    if (marks != nullptr) marks->MarkServicePort(device.address, *service.Record(), "COM7");
  }
  // Marks the service with an empty port name, which the tests expect to drop the port suffix from
  // the node text.
  void UninstallFromTree(TDeviceInfo& device, TService& service) override {
    calls.push_back("uninstall " + service.Record()->service_name);
    if (marks != nullptr) marks->MarkServicePort(device.address, *service.Record(), "");
  }
  // Logged on each call so tests can check that the rights check comes before every install or
  // uninstall.
  bool RequireAdmin() override {
    calls.push_back("require admin");
    return admin;
  }
  // Looks up by address and SCN only, so the service type plays no part; an unknown pair gives an
  // empty name.
  std::string PortOfService(const BD_ADDR& address, const SDPRecord& record) const override {
    const auto it = ports.find({address, record.scn});
    return it == ports.end() ? std::string() : it->second;
  }
  // True when any entry in ports belongs to the address, whatever its SCN.
  bool HasServicesOf(const BD_ADDR& address) const override {
    return std::any_of(ports.begin(), ports.end(),
                       [&](const auto& entry) { return entry.first.first == address; });
  }

  // Not owned; while null, install and uninstall only log.
  ServicePortMarks* marks = nullptr;
  bool admin = true;
  std::vector<std::string> calls;
  // Installed services by device and SCN.
  std::map<std::pair<BD_ADDR, std::uint8_t>, std::string> ports;
};

class FakeDeviceConnections final : public DeviceConnections {
 public:
  bool HasConnectionTo(const BD_ADDR& address) const override {
    return connected.contains(address);
  }
  void UpdateDeviceName(const BD_ADDR& address, std::string_view name) override {
    names.emplace_back(address, std::string(name));
  }
  // Tests insert addresses here to make a device count as connected.
  std::set<BD_ADDR> connected;
  // Every update is appended, so repeated and equal names are all kept in order.
  std::vector<std::pair<BD_ADDR, std::string>> names;
};

// A driver that records the commands in order.
class RecordingDriver final : public DiscoveryDriver {
 public:
  void SendInquiry() override { sent.push_back("inquiry"); }
  void SendRemoteNameRequest(const BD_ADDR& address, std::uint8_t repetition,
                             std::uint8_t mode) override {
    // Only address byte 0 is printed, which is enough to tell apart devices built with Found.
    sent.push_back("name " + std::to_string(address[0]) + " " + std::to_string(repetition) + " " +
                   std::to_string(mode));
  }
  void SendSearchFinished() override { sent.push_back("finished"); }
  void SendSdpRequest(const BD_ADDR& address, bool ask_name) override {
    sent.push_back("sdp " + std::to_string(address[0]) + (ask_name ? " +name" : ""));
  }
  // Returns the commands sent so far and empties the list, so each test step sees only its own
  // commands.
  std::vector<std::string> Take() { return std::exchange(sent, {}); }

  std::vector<std::string> sent;
};

}  // namespace vornik
