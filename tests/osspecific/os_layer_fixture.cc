/*
 * Helpers shared by the OS-layer tests. InstallDriverKeys writes, in one Apply call, the registry
 * keys a driver installation leaves for the chosen Windows family. SampleRecord gives tests a
 * fully filled port record for any port name. Edits are built by two local helpers that all target
 * HKEY_LOCAL_MACHINE.
 */
#include "os_layer_fixture.h"

#include "platform/codepage.h"
#include "sdp/uuid.h"

namespace vornik {
namespace {

// A value edit; the key is named by path and the value by name.
RegEdit SetValue(std::string_view path, std::string_view name, RegValue value) {
  return {RegEdit::Op::kSetValue, RegRoot::HKEY_LOCAL_MACHINE, std::string(path),
          std::string(name), std::move(value)};
}

// A key-only edit, with an empty name and no value.
RegEdit CreateKey(std::string_view path) {
  return {RegEdit::Op::kCreateKey, RegRoot::HKEY_LOCAL_MACHINE, std::string(path), "", {}};
}

}  // namespace

void InstallDriverKeys(Registry& registry, Family family) {
  std::vector<RegEdit> edits;
  // Windows 9x keeps COM99's record under the enumerator, with a Driver value that names its class
  // key; NT 4 and Windows 2000 share the other layout.
  if (family == Family::kWin9x) {
    edits = {
        SetValue("\\Enum\\BLUETOOTH\\COM\\0000", "PORTNAME", RegValue::Text("COM99")),
        SetValue("\\Enum\\BLUETOOTH\\COM\\0000", "Driver", RegValue::Text("BLUETOOTHHV\\0000")),
        SetValue("\\System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV\\0000", "DriverDesc",
                 RegValue::Text("Bluetooth Channel")),
    };
  } else {
    // Subkey 98 holds COM99's record and the LPT list is created empty. NextInstance 3 is the
    // counter that Windows 2000 entries take their numbers from.
    edits = {
        SetValue("\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\98", "PORTNAME",
                 RegValue::Text("COM99")),
        CreateKey("\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT"),
        SetValue("\\SYSTEM\\CurrentControlSet\\Services\\KolvoFDO\\Enum", "NextInstance",
                 RegValue::Dword(3)),
    };
  }
  // In a void helper a failed ASSERT returns only from the helper, so the calling test goes on
  // unless it checks for a fatal failure.
  ASSERT_EQ(registry.Apply(edits), kErrorSuccess);
}

// PORTNAME is the only field taken from the argument; every other field is the same on each call.
TvCOMInfo SampleRecord(std::string_view port) {
  TvCOMInfo record;
  record.PSM = 3;
  record.PSM_Data = 0x1001;
  record.PSM_Control = 0x1003;
  record.PSM_Notification = 0x1005;
  record.SCN = 2;
  record.ID_PSM = 0x1007;
  record.UUID = UuidFrom16(0x1101);
  record.ServiceName = "Serial Port";
  record.ProviderName = "Nokia";
  record.ServiceDescription = Ansi("Serielle Schnittstelle für Daten");
  record.BD_ADDR = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};
  record.ClassOfDevice = {0x04, 0x02, 0x5A};
  record.PSPMode = 1;
  record.PSRMode = 2;
  record.PSMode = 3;
  record.PType = 0xCC18;
  record.LocalService = false;
  record.Security = 3;
  record.AllowRoleSwitch = 1;
  record.DeviceDesc = Ansi("Jörgs Telefon");
  record.TimeStamp = "14.12.2003 09:30:15";
  record.PORTNAME = std::string(port);
  record.DontSendRPN = 1;
  record.MinConnectionDuration = 3000;
  return record;
}

}  // namespace vornik
