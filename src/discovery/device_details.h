#pragma once

#include "discovery/device_info.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"

namespace vornik {

// "Geräte Details": name, address and Class of Device of one device, the class also decoded
// into its major, minor and service classes. It shows a copy of what it was made with and
// changes nothing. Run modally by the caller.
//
// User-interface thread only.
class TFDevDetails final : public Form {
 public:
  explicit TFDevDetails(const TDeviceInfo& device);

  Edit EName{"EName"};
  Label Label1{"Label1"};
  Edit EBD_ADDR{"EBD_ADDR"};
  Label LCoD{"LCoD"};
  Edit ECoD{"ECoD"};
  Panel GBServiceInfo{"GBServiceInfo", PanelStyle::kGroupBox};
  Label LMajorDC{"LMajorDC"};
  Edit EMajorDC{"EMajorDC"};
  Label LMinorDC{"LMinorDC"};
  Edit EMinorDC{"EMinorDC"};
  Label LServiceCLass{"LServiceCLass"};
  Edit EServiceClass{"EServiceClass"};
  Button BOK{"BOK"};

 private:
  void Build();
  void Fill(const TDeviceInfo& device);
};

}  // namespace vornik
