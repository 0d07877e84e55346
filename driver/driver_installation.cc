/*
 * Builds lists of edits under HKEY_LOCAL_MACHINE and hands each list to Registry::Apply in one
 * call, returning its result. InstallDriverKeys looks up keys first so that only missing ones are
 * added. WriteSystemPorts deletes and recreates both device-map keys, then numbers the serial and
 * parallel ports separately.
 */
#include "driver/driver_installation.h"

#include <string>
#include <vector>

#include "driver/driver_keys.h"

namespace vornik::driver {
namespace {

bool KeyExists(Registry& registry, std::string_view path) {
  RegKey key;
  // A key counts as existing only when it opens without error; any other error code is treated as
  // missing.
  return key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, path) == kErrorSuccess;
}

RegEdit SetValue(std::string path, std::string name, RegValue value) {
  return {RegEdit::Op::kSetValue, RegRoot::HKEY_LOCAL_MACHINE, std::move(path), std::move(name),
          std::move(value)};
}

RegEdit CreateKey(std::string path) {
  return {RegEdit::Op::kCreateKey, RegRoot::HKEY_LOCAL_MACHINE, std::move(path), {}, {}};
}

}  // namespace

WinError InstallDriverKeys(Registry& registry, bool nt_family) {
  std::vector<RegEdit> edits;
  if (nt_family) {
    // The channel's record is the key "98" because records are named after the port number minus
    // one.
    const std::string channel = std::string(kNtComListKey) + "98";
    if (!KeyExists(registry, channel)) {
      edits.push_back(SetValue(channel, "PORTNAME", RegValue::Text("COM99")));
    }
    edits.push_back(CreateKey(std::string(kNtLptListKey)));
    // NextInstance is written only when neither enumerator key exists, so an existing count is
    // never reset.
    if (!KeyExists(registry, kKolvoFdoEnumKey) && !KeyExists(registry, kKolvoEnumKey)) {
      edits.push_back(SetValue(std::string(kKolvoEnumKey), "NextInstance", RegValue::Dword(1)));
    }
  } else {
    const std::string channel = std::string(kWin9xComListKey) + "\\0000";
    if (!KeyExists(registry, channel)) {
      edits.push_back(SetValue(channel, "PORTNAME", RegValue::Text("COM99")));
      edits.push_back(SetValue(channel, "Driver", RegValue::Text("BLUETOOTHHV\\0000")));
      edits.push_back(SetValue(std::string(kBluetoothClassKey) + "0000", "DriverDesc",
                               RegValue::Text("Bluetooth-Kanal")));
    }
  }
  return registry.Apply(edits);
}

WinError WriteSystemPorts(Registry& registry, const std::vector<std::string>& ports) {
  constexpr char kSerialKey[] = "\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
  constexpr char kParallelKey[] = "\\HARDWARE\\DEVICEMAP\\PARALLEL PORTS";
  std::vector<RegEdit> edits = {
      {RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE, kSerialKey, {}, {}},
      {RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE, kParallelKey, {}, {}},
      CreateKey(kSerialKey),
      CreateKey(kParallelKey),
  };
  unsigned serial = 0;
  unsigned parallel = 0;
  for (const std::string& port : ports) {
    // Any name not starting with "LPT" is listed as serial. For example, COM1, LPT1 and COM2
    // become Serial0=COM1, Parallel0=\DosDevices\LPT1 and Serial1=COM2.
    if (port.starts_with("LPT")) {
      edits.push_back(SetValue(kParallelKey, "\\Device\\Parallel" + std::to_string(parallel++),
                               RegValue::Text("\\DosDevices\\" + port)));
    } else {
      edits.push_back(SetValue(kSerialKey, "\\Device\\Serial" + std::to_string(serial++),
                               RegValue::Text(port)));
    }
  }
  return registry.Apply(edits);
}

}  // namespace vornik::driver
