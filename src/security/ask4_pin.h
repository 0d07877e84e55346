#pragma once

#include <string>
#include <string_view>

#include "link/bd_addr.h"
#include "security/request_dialog_services.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"

namespace vornik {

// The dialog of one PIN request of the driver: names the device (its name, or its address next to
// "(Name nicht vorhanden)") and sends exactly one PIN reply for the request's address, with the
// typed PIN on OK and without one on cancel. After the reply the dialog closes to be freed (its
// owner frees it in on_release); closing it by its title bar only hides it, without a reply.
//
// User-interface thread only.
class TFAsk4PIN final : public Form {
 public:
  // `name` empty: the device has no known name.
  TFAsk4PIN(const RequestDialogServices& services, const BD_ADDR& address, std::string_view name);

  Edit EName{"EName"};
  Label LNIL{"LNIL"};
  Label Label2{"Label2"};
  Label Label1{"Label1"};
  Edit EPIN{"EPIN"};
  Button BOK{"BOK"};
  Button BCancel{"BCancel"};

  const BD_ADDR& Address() const { return address_; }
  // True once the reply has gone out.
  bool Answered() const { return answered_; }

 private:
  // `pin`: ANSI, as typed.
  void Answer(bool accept, std::string_view pin);

  RequestDialogServices services_;
  BD_ADDR address_;
  bool answered_ = false;
};

}  // namespace vornik
