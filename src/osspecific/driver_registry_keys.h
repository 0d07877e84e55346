/*
 * Names the registry paths below HKEY_LOCAL_MACHINE for the driver package and the system's port
 * lists, grouped by Windows family. Each path starts with a backslash. Some also end in one and
 * others do not, so code that joins a subkey or value name must check which.
 */
#pragma once

#include <string_view>

namespace vornik {

// Keys of the driver package below HKEY_LOCAL_MACHINE. The case of each name is the one the
// driver's own installation uses; lookups ignore it, new keys keep it.

// Windows NT 4 and 2000.
inline constexpr std::string_view kKolvoServiceKey = "\\System\\CurrentControlSet\\Services\\Kolvo";
inline constexpr std::string_view kKolvoDevicesKey =
    "\\System\\CurrentControlSet\\Services\\Kolvo\\Devices";
inline constexpr std::string_view kNtComListKey =
    "\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\";
inline constexpr std::string_view kNtLptListKey =
    "\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT\\";
inline constexpr std::string_view kVornikServiceKey =
    "\\System\\CurrentControlSet\\Services\\Vornik\\";
// Spelled SYSTEM where kKolvoServiceKey has System. Since lookups ignore case, both name the same
// parent.
inline constexpr std::string_view kNtSecurityKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security";
inline constexpr std::string_view kNtPortsKey =
    "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
inline constexpr std::string_view kKolvoFdoEnumKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\KolvoFDO\\Enum";
inline constexpr std::string_view kKolvoEnumKey = "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Enum";
inline constexpr std::string_view kWin2000BluetoothComEnumKey =
    "\\SYSTEM\\CurrentControlSet\\Enum\\BLUETOOTH\\COM\\";
inline constexpr std::string_view kWin2000PortClassKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\Class\\{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}\\";
// The GUID inside kWin2000PortClassKey on its own; change both together.
inline constexpr std::string_view kKolvoPortClassGuid = "{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}";

// Windows 9x.
inline constexpr std::string_view kBluetoothClassKey =
    "\\System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV\\";
inline constexpr std::string_view kServicesClassKey = "\\System\\CurrentControlSet\\Services\\Class\\";
// On Windows 9x the port and security lists sit below Enum, not below System.
inline constexpr std::string_view kWin9xComListKey = "\\Enum\\BLUETOOTH\\COM";
inline constexpr std::string_view kWin9xSecurityKey = "\\Enum\\BLUETOOTH\\Security";

// The system's port lists (Windows NT).
inline constexpr std::string_view kSerialCommKey = "\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\";
// Ends in a backslash, as kSerialCommKey does.
inline constexpr std::string_view kParallelPortsKey = "\\HARDWARE\\DEVICEMAP\\PARALLEL PORTS\\";

}  // namespace vornik
