#pragma once

#include <string_view>

namespace vornik::driver {

// Where the driver package keeps its records in the machine's registry.
// NT family: one key per port, named port number − 1, below these two lists.
inline constexpr std::string_view kNtComListKey =
    "\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\";
inline constexpr std::string_view kNtLptListKey =
    "\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT\\";
// Windows 2000 records name the instance counted here (the first of the two that exists).
inline constexpr std::string_view kKolvoFdoEnumKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\KolvoFDO\\Enum";
inline constexpr std::string_view kKolvoEnumKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Enum";
// 9x family: one key per port below the list, found by its PORTNAME, and a driver class key.
inline constexpr std::string_view kWin9xComListKey = "\\Enum\\BLUETOOTH\\COM";
inline constexpr std::string_view kBluetoothClassKey =
    "\\System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV\\";

// The driver's devices below <root>/devices.
inline constexpr std::string_view kChannelDevice = "COM99";
inline constexpr std::string_view kKolvoDevice = "kolvo.vxd";
inline constexpr std::string_view kSarnetDevice = "sarnet.vxd";

}  // namespace vornik::driver
