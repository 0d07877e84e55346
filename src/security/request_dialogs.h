#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/bd_addr.h"
#include "platform/event_loop.h"
#include "security/request_dialog_services.h"
#include "shell/desktop.h"
#include "ui/form.h"

namespace vornik {

class TFAsk4PIN;
class TFAuthorization;

// Who else hears of the driver's PIN and authorization requests: a front end beside the window
// that may answer them through the dialogs' own controls. User-interface thread only.
class RequestListener {
 public:
  virtual ~RequestListener() = default;
  // True while the listener alone answers: the dialogs are made but not shown.
  virtual bool AnswersRequests() const = 0;
  virtual void PinRequestOpened(TFAsk4PIN& dialog) = 0;
  virtual void AuthorizationRequestOpened(TFAuthorization& dialog) = 0;
  // The dialog has sent its reply and is freed soon after.
  virtual void RequestClosed(const Form& dialog) = 0;
};

// The driver's PIN and authorization requests: each opens its own stay-on-top dialog, several
// may be open at once, and each dialog is freed once it has sent its reply. A dialog closed by its
// title bar stays (hidden, unanswered) until this object goes.
//
// User-interface thread only.
class RequestDialogs {
 public:
  // The device's name for the dialogs; empty when none is known.
  using DeviceNameOf = std::function<std::string(const BD_ADDR&)>;

  // `main_window` becomes the foreground window when a PIN is asked for. Everything referenced
  // outlives the object.
  RequestDialogs(const RequestDialogServices& services, EventLoop& loop, Desktop& desktop,
                 Form& main_window, DeviceNameOf device_name);
  ~RequestDialogs();

  RequestDialogs(const RequestDialogs&) = delete;
  RequestDialogs& operator=(const RequestDialogs&) = delete;

  void RaisePinRequest(const BD_ADDR& address);
  void RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t id);

  // None: nobody else hears of the requests. The listener outlives its setting.
  void SetListener(RequestListener* listener) { listener_ = listener; }

  // The dialogs not freed yet, oldest first (shown or hidden by their title bar).
  std::vector<Form*> Dialogs() const;

 private:
  // Keeps the dialog and shows it, unless the listener answers alone; true when it was shown.
  bool Open(std::unique_ptr<Form> dialog);
  void Release(Form& dialog);

  RequestDialogServices services_;
  EventLoop& loop_;
  Desktop& desktop_;
  Form& main_window_;
  DeviceNameOf device_name_;
  std::vector<std::unique_ptr<Form>> dialogs_;
  RequestListener* listener_ = nullptr;
};

}  // namespace vornik
