/*
 * Shows driver text messages as boxes that do not block the program. ShowDriverMessage records the
 * number and address in list_ and opens a box owned by boxes_. The box's OK button removes that
 * entry and closes the box. Release then moves the box out of boxes_ into a task posted to the
 * loop.
 */
#include "shell/driver_notifications.h"

#include <algorithm>

#include "platform/codepage.h"
#include "sdp/address.h"

namespace vornik {

// Numbers 1 to 4 have sentences; any other number gives a fixed marker text.
std::string DriverMessageText(std::uint16_t number, std::string_view device_name) {
  const std::string name(device_name);
  switch (number) {
    case 1:
      return Ansi("Zu dem Gerät ") + name + " konnte keine Verbindung aufgebaut werden.";
    case 2:
      return Ansi("Die Funkverbindung zu dem Gerät\n    ") + name + "\nist zusammengebrochen.";
    case 3:
      return "Die Funkverbindung zu dem Drucker\n  " + name +
             "\nist zusammengebrochen.\nBrechen Sie den Druckjob ab und versuchen Sie es erneut.";
    case 4:
      return "Hardware Fehler: Die Bluetooth Hardware reagiert nicht mehr.";
    default:
      return "#unknown TextMsg ID received from Driver#";
  }
}

DriverNotifications::DriverNotifications(EventLoop& loop, UiServices& ui, Desktop& desktop)
    : loop_(loop), ui_(ui), desktop_(desktop) {}

DriverNotifications::~DriverNotifications() = default;

void DriverNotifications::ShowDriverMessage(std::uint16_t number, const BD_ADDR& address,
                                            std::string_view device_name) {
  // On a match in list_ nothing opens and the list stays as it is.
  if (list_.Contains(number, address)) return;
  list_.Add(number, address);
  const std::string name = device_name.empty() ? AddressText(address) : std::string(device_name);

  // The box goes into boxes_ before any of its handlers can run, so Release finds it there.
  auto owned = std::make_unique<TFMBox>(ui_);
  TFMBox& box = *owned;
  boxes_.push_back(std::move(owned));
  box.SetMessage(DriverMessageText(number, name), number, address);
  // OK forgets the notification first, so the same message can open a new box later, and then
  // makes the close free the box.
  box.BitBtn1.on_click = [this, &box] {
    list_.Remove(box.Number(), box.Address());
    box.on_close = [](CloseAction& action) { action = CloseAction::kFree; };
    box.Close();
  };
  box.on_release = [this, &box] { Release(box); };
  desktop_.AddWindow(box);
  box.Show();
  box.BringToFront();
  desktop_.SetForegroundWindow(box);
}

std::vector<TFMBox*> DriverNotifications::OpenBoxes() const {
  std::vector<TFMBox*> open;
  for (const auto& box : boxes_) {
    if (box->Visible()) open.push_back(box.get());
  }
  return open;
}

void DriverNotifications::Release(TFMBox& box) {
  const auto it = std::ranges::find_if(boxes_, [&](const auto& owned) { return owned.get() == &box; });
  // A box no longer in boxes_ is ignored, so a second release does nothing.
  if (it == boxes_.end()) return;
  // Freed once its own event handling has finished: the task owns it from here on.
  std::unique_ptr<TFMBox> released = std::move(*it);
  boxes_.erase(it);
  loop_.Post([released = std::move(released)] {});
}

}  // namespace vornik
