/*
 * Creates the process's OsSpecific lazily from the version tests and keeps it until
 * ReleaseOsSpecific.
 */
#include "osspecific/os_layer_selector.h"

#include "osspecific/nt_os_layer.h"
#include "osspecific/win9x_os_layer.h"

namespace vornik {

OsSpecific* OsSpecificSelector::GetOsSpecific() {
  if (!instance_) {
    // NT is chosen when an NT flag and is_9x are both set.
    if (version_.is_nt4 || version_.is_nt5) {
      instance_ = std::make_unique<NTSpecific>(services_, version_);
    } else if (version_.is_9x) {
      instance_ = std::make_unique<Win9xSpecific>(services_);
    }
  }
  return instance_.get();
}

}  // namespace vornik
