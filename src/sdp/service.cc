/*
 * Builds a service's tree text from its record and installed port, and tells installable services
 * from unknown ones.
 */
#include "sdp/service.h"

#include <algorithm>
#include <utility>

#include "ui/tree_node.h"

namespace vornik {

TService::TService(std::unique_ptr<SDPRecord> record) : record_(std::move(record)) {}

void TService::SetPortName(std::string port) {
  port_name_ = std::move(port);
  if (node_ != nullptr) node_->SetText(ServiceNodeText(*this));
}

std::string ServiceNodeText(const TService& service) {
  std::string text = service.Record() != nullptr ? service.Record()->service_name : std::string();
  if (service.IsInstalled()) text += " (" + service.PortName() + ")";
  return text;
}

bool IsUnknownService(const TService& service) {
  const Uuid uuid = service.Record() != nullptr ? service.Record()->uuid : Uuid{};
  // Bytes 4 to 15 decide: the first four carry a 16- or 32-bit alias, so any alias matches the
  // base there.
  const bool alias = std::equal(uuid.begin() + 4, uuid.end(), kBluetoothBaseUuid.begin() + 4);
  return !alias && uuid != OwnPrinterServiceUUID;
}

}  // namespace vornik
