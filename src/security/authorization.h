#pragma once

#include <cstdint>
#include <string_view>

#include "link/bd_addr.h"
#include "security/request_dialog_services.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"

namespace vornik {

// The dialog of one authorization request of the driver: asks whether the named device may
// connect and sends exactly one authorization reply that echoes the request's id. After the reply
// the dialog closes to be freed (its owner frees it in on_release); closing it by its title bar
// only hides it, without a reply.
//
// User-interface thread only.
class TFAuthorization final : public Form {
 public:
  // `name` empty: the device has no known name.
  TFAuthorization(const RequestDialogServices& services, const BD_ADDR& address, std::uint16_t id,
                  std::string_view name);

  Label Label1{"Label1"};
  Edit EName{"EName"};
  Label Label2{"Label2"};
  // Never shown: the reply's "always" flag stays 0.
  CheckBox CBAllways{"CBAllways"};
  Label Label3{"Label3"};
  Button BYes{"BYes"};
  Button BNo{"BNo"};

  const BD_ADDR& Address() const { return address_; }
  std::uint16_t Id() const { return id_; }
  bool Answered() const { return answered_; }

 private:
  void Answer(bool accept, bool always);

  RequestDialogServices services_;
  BD_ADDR address_;
  std::uint16_t id_;
  bool always_ = false;
  bool answered_ = false;
};

}  // namespace vornik
