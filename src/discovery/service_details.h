#pragma once

#include "sdp/service.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"

namespace vornik {

// "Dienst Details": what the last query reported about one service, with the fields of its type.
// It shows a copy of what it was made with and changes nothing. Run modally by the caller.
//
// User-interface thread only.
class TFServiceDetails final : public Form {
 public:
  // `service` has a record.
  explicit TFServiceDetails(const TService& service);

  Label Label1{"Label1"};
  Edit ESN{"ESN"};
  Label Label2{"Label2"};
  Edit ESD{"ESD"};
  Label Label3{"Label3"};
  Edit EPN{"EPN"};
  Label Label4{"Label4"};
  Edit ETimeStamp{"ETimeStamp"};
  Panel GBDetails{"GBDetails", PanelStyle::kGroupBox};
  Label Label6{"Label6"};
  Edit EPSM{"EPSM"};
  Label Label5{"Label5"};
  Edit ESCN{"ESCN"};
  Label Label7{"Label7"};
  Edit EUUID{"EUUID"};
  Edit EObjPushFormats{"EObjPushFormats"};
  Button BOK{"BOK"};

 private:
  void Build();
  void Fill(const TService& service);
};

// "0x" and four upper-case hexadecimal digits.
std::string PsmText(std::uint16_t psm);
// Each byte as two upper-case hexadecimal digits followed by a space.
std::string UuidBytesText(const Uuid& uuid);
// The names of the supported formats of an OBEX Object Push service, by the mask's low byte.
std::string ObjectPushFormatsText(std::uint32_t formats);

}  // namespace vornik
