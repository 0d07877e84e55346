#pragma once

#include <memory>

#include "connections/connected_device_list.h"
#include "connections/performance.h"
#include "shell/shell_parts.h"

namespace vornik {

class TForm1;

// The active connections in the main window: the table on the page "Aktive Verbindungen", its
// updates while the channel is open and the device names that arrive for its rows.
//
// `form` and `devices` outlive the part. User-interface thread only.
class ConnectionsPart final : public ShellParts {
 public:
  ConnectionsPart(TForm1& form, ConnectedDeviceList& devices);
  ~ConnectionsPart() override;

  TPerformance& Performance() { return *performance_; }

  void StartUpdates() override { performance_->StartUpdates(); }
  void StopUpdates() override { performance_->StopUpdates(); }
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply) override;

 private:
  class FormDriver;

  TForm1& form_;
  std::unique_ptr<FormDriver> driver_;
  std::unique_ptr<TPerformance> performance_;
};

}  // namespace vornik
