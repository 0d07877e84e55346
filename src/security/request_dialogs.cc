/*
 * Creates one dialog per PIN or authorization request from the driver, owns it in dialogs_ until
 * the dialog reports its release, and then hands it to the event loop to be destroyed. Open keeps
 * every dialog and either shows it or, while the listener answers alone, leaves it hidden. The
 * listener, when set, hears of every dialog made, whether shown or hidden, and of every release.
 */
#include "security/request_dialogs.h"

#include <algorithm>
#include <utility>

#include "security/ask4_pin.h"
#include "security/authorization.h"

namespace vornik {

RequestDialogs::RequestDialogs(const RequestDialogServices& services, EventLoop& loop,
                               Desktop& desktop, Form& main_window, DeviceNameOf device_name)
    : services_(services),
      loop_(loop),
      desktop_(desktop),
      main_window_(main_window),
      device_name_(std::move(device_name)) {}

RequestDialogs::~RequestDialogs() = default;

void RequestDialogs::RaisePinRequest(const BD_ADDR& address) {
  // The name is looked up when the request arrives; the reference taken next stays valid after the
  // move, since moving a unique_ptr leaves the object where it is.
  auto dialog = std::make_unique<TFAsk4PIN>(services_, address, device_name_(address));
  TFAsk4PIN& made = *dialog;
  if (Open(std::move(dialog))) {
    // The request comes while the program sits in the tray: the user is to see it at once.
    desktop_.SetForegroundWindow(main_window_);
    desktop_.SetForegroundWindow(made);
  }
  // The listener hears of the dialog whether it was shown or left hidden.
  if (listener_ != nullptr) listener_->PinRequestOpened(made);
}

void RequestDialogs::RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t id) {
  auto dialog = std::make_unique<TFAuthorization>(services_, address, id, device_name_(address));
  TFAuthorization& made = *dialog;
  if (Open(std::move(dialog))) desktop_.SetForegroundWindow(made);
  if (listener_ != nullptr) listener_->AuthorizationRequestOpened(made);
}

std::vector<Form*> RequestDialogs::Dialogs() const {
  std::vector<Form*> open;
  for (const auto& dialog : dialogs_) open.push_back(dialog.get());
  return open;
}

bool RequestDialogs::Open(std::unique_ptr<Form> dialog) {
  Form& form = *dialog;
  dialogs_.push_back(std::move(dialog));
  // Set after the push, so Release finds the dialog in dialogs_; the lambda's reference stays
  // valid while dialogs_ owns the form.
  form.on_release = [this, &form] { Release(form); };
  // A hidden dialog is still owned and released like a shown one.
  if (listener_ != nullptr && listener_->AnswersRequests()) return false;
  desktop_.AddWindow(form);
  form.Show();
  form.BringToFront();
  return true;
}

void RequestDialogs::Release(Form& dialog) {
  const auto it =
      std::ranges::find_if(dialogs_, [&](const auto& owned) { return owned.get() == &dialog; });
  // A second release of the same dialog finds nothing and does nothing.
  if (it == dialogs_.end()) return;
  // Freed once its own event handling has finished: the task owns it from here on.
  std::unique_ptr<Form> released = std::move(*it);
  dialogs_.erase(it);
  // The listener sees the dialog while it still exists.
  if (listener_ != nullptr) listener_->RequestClosed(*released);
  loop_.Post([released = std::move(released)] {});
}

}  // namespace vornik
