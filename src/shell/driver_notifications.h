#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/bd_addr.h"
#include "platform/event_loop.h"
#include "shell/desktop.h"
#include "shell/fm_box.h"
#include "shell/notification_list.h"
#include "ui/ui_services.h"

namespace vornik {

// The German sentence of a driver text message about the device called `device_name`.
std::string DriverMessageText(std::uint16_t number, std::string_view device_name);

// The driver's text messages on screen: the list of shown notifications and their boxes. Made
// empty at program start with the search state and freed with it; boxes still open then are
// closed with it.
//
// User-interface thread only; `loop`, `ui` and `desktop` outlive the object.
class DriverNotifications {
 public:
  DriverNotifications(EventLoop& loop, UiServices& ui, Desktop& desktop);
  ~DriverNotifications();

  DriverNotifications(const DriverNotifications&) = delete;
  DriverNotifications& operator=(const DriverNotifications&) = delete;

  // Opens a box for the message unless one for the same number or the same device is open.
  // `device_name` is the name the device list knows, empty when none.
  void ShowDriverMessage(std::uint16_t number, const BD_ADDR& address,
                         std::string_view device_name);

  const NotificationList& List() const { return list_; }
  // The boxes in the order they were opened, closed ones not included.
  std::vector<TFMBox*> OpenBoxes() const;

 private:
  void Release(TFMBox& box);

  EventLoop& loop_;
  UiServices& ui_;
  Desktop& desktop_;
  NotificationList list_;
  std::vector<std::unique_ptr<TFMBox>> boxes_;
};

}  // namespace vornik
