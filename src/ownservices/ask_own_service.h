#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/local_clock.h"
#include "portrecord/tvcom_info.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/radio_group.h"

namespace vornik {

// The dialog "Eigener Dienst": the COM port, the service type and the description of a new own
// service, and the port record built from them when the user confirms. Once the user has typed a
// description, choosing another type keeps it.
//
// Made once with the main window and reused. User-interface thread only; `clock` outlives the
// dialog.
class TFAskOwnService final : public Form {
 public:
  // `port_offer` gives the COM ports to offer at each show.
  TFAskOwnService(std::function<std::vector<std::string>()> port_offer, const LocalClock& clock);

  ComboBox CBCOM{"CBCOM"};
  Label LDescription{"LDescription"};
  Edit EDescription{"EDescription"};
  RadioGroup RGUUID{"RGUUID"};
  Button BOK{"BOK"};
  Button BCancel{"BCancel"};

  // The chosen item up to its first blank: "COM3 (lokal: Serial Port)" gives "COM3".
  std::string ChosenPort() const;
  // Builds the record of the chosen port and type; an empty description becomes
  // "Slave COM Port".
  void FillOwnRecord();

  // The record of the last confirmation.
  const TvCOMInfo& Record() const { return record_; }
  bool DescriptionFollowsType() const { return description_follows_type_; }

 private:
  void OnTypeClick();

  std::function<std::vector<std::string>()> port_offer_;
  const LocalClock& clock_;
  TvCOMInfo record_;
  bool description_follows_type_ = true;
};

}  // namespace vornik
