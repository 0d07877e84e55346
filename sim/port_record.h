#pragma once

#include <vector>

#include "ports/port_name.h"
#include "ports/tvcom_info.h"

namespace vornik::sim {

// One virtual port record as the driver reads it: the port it defines and its values.
struct PortRecord {
  PortName port;
  TvCOMInfo info;

  bool operator==(const PortRecord&) const = default;
};

// Where the records come from: the registry in the simulator, a list in tests.
class PortRecordSource {
 public:
  virtual ~PortRecordSource() = default;
  virtual std::vector<PortRecord> ReadPortRecords() = 0;
};

}  // namespace vornik::sim
