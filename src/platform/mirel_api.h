#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <thread>

#include "platform/wakeup_fd.h"

namespace vornik {

// The callbacks of the driver package's helper library, in the order the library takes them.
struct MirelCallbacks {
  std::function<void()> stop_vornik;
  std::function<void()> close_com99;
  std::function<void(bool)> open_com99;
  std::function<void()> show_tray_icon;
  std::function<void()> hide_mon;
  std::function<void()> start_driver_service;
};

// Stand-in for the helper library "MIRELAPI.DLL": talks to the driver over the Unix stream
// socket <root>/devices/MIRELAPI.ctl, which the driver listens on. Once a service is registered
// the library connects in the background and reconnects (every 100 ms) whenever the driver is
// not there or goes away; registering never waits for the driver.
//
// Wire protocol, bytes:
//   library → driver, right after each connect:
//     0x01 F            register service; F = 1 on Windows 2000, 0 on NT 4
//     0x02 H0 H1 H2 H3  register handle: the last handle registered (32 bits little-endian),
//                       only when there is one
//   library → driver, at each later _RegisterHandle: 0x02 H0 H1 H2 H3
//   driver → library, one callback each:
//     0x01 stop the program, 0x02 close COM99, 0x03 B open COM99 (B: 0 or 1, the open flag),
//     0x04 show the tray icon, 0x05 hide tray icon and window, 0x06 start the driver service.
//   Any other byte from the driver is ignored.
//
// Thread rules: the callbacks run on the library's own thread, one at a time, in the order the
// driver sent them; a receiver that touches the user-interface posts to it. The two register
// functions may be called from any thread. Destruction stops the thread (also while a callback
// waits to be read) and must not happen inside a callback.
class MirelApi {
 public:
  explicit MirelApi(std::filesystem::path socket_path);
  ~MirelApi();

  MirelApi(const MirelApi&) = delete;
  MirelApi& operator=(const MirelApi&) = delete;

  // Records the callbacks and starts the library's thread. False when a service is already
  // registered, a callback is missing or the thread cannot be set up.
  bool _RegisterService(bool win2000, MirelCallbacks callbacks);

  // Records the channel's handle (an opaque number for the driver) and passes it on as soon as
  // the driver is connected. False before _RegisterService.
  bool _RegisterHandle(std::uint32_t handle);

 private:
  void Run(const std::stop_token& stop);
  // Exchanges messages on one connection until it breaks or the library stops.
  void Serve(int connection, const std::stop_token& stop);
  bool SendHandleIfNew(int connection, std::uint64_t& sent);
  // Acts on one byte from the driver; `open_pending` carries the state between 0x03 and its flag.
  void Deliver(std::uint8_t byte, bool& open_pending);

  std::filesystem::path socket_path_;
  bool win2000_ = false;
  MirelCallbacks callbacks_;
  // The last registered handle with kHasHandle set, or 0.
  std::atomic<std::uint64_t> handle_{0};
  std::atomic<bool> registered_{false};
  WakeupFd wake_;
  std::jthread thread_;  // last: started by _RegisterService once everything above exists
};

}  // namespace vornik
