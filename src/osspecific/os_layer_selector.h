#pragma once

#include <memory>

#include "osspecific/os_layer.h"
#include "osspecific/os_layer_services.h"

namespace vornik {

// Holds the one OsSpecific instance of the process. The main window owns the selector and
// releases the instance when it is destroyed. Only on the user-interface thread.
class OsSpecificSelector {
 public:
  OsSpecificSelector(const OsSpecificServices& services, const OsVersionTests& version)
      : services_(services), version_(version) {}

  // The instance, chosen on the first call: NTSpecific on Windows NT 4 and every 5.x version,
  // Win9xSpecific on Windows 95, 98 and ME, none on any other system (the next call chooses
  // again). Later calls give the same instance.
  OsSpecific* GetOsSpecific();
  // Destroys the instance.
  void ReleaseOsSpecific() { instance_.reset(); }

 private:
  OsSpecificServices services_;
  OsVersionTests version_;
  std::unique_ptr<OsSpecific> instance_;
};

}  // namespace vornik
