#pragma once

#include <cstdint>
#include <string>

namespace vornik {

// Numbers of the system's window messages and their parameters that the main window handles.

// Mouse messages of the tray icon's callback.
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;

// WM_ENDSESSION's lParam bit of a log-off.
inline constexpr std::uint32_t ENDSESSION_LOGOFF = 0x80000000;

// WM_POWERBROADCAST's wParam.
inline constexpr std::uint32_t PBT_APMQUERYSUSPEND = 0;
inline constexpr std::uint32_t PBT_APMSUSPEND = 4;
inline constexpr std::uint32_t PBT_APMRESUMESUSPEND = 7;

// WM_DEVICECHANGE's wParam and the device type of a port broadcast.
inline constexpr std::uint32_t DBT_DEVICEQUERYREMOVE = 0x8001;
inline constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr std::uint32_t DBT_DEVTYP_PORT = 3;

// The broadcast header of a device change: the kind of device and, for a port, its name.
struct DeviceBroadcast {
  std::uint32_t device_type = 0;
  std::string port_name;
};

}  // namespace vornik
