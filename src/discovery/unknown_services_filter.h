#pragma once

namespace vornik {

// Whether the device tree shows the services that cannot be installed (of unknown type); the
// settings page changes it at once. User-interface thread only.
class UnknownServicesFilter {
 public:
  virtual ~UnknownServicesFilter() = default;
  virtual void SetShowUnknownServices(bool show) = 0;
};

}  // namespace vornik
