/*
 * Joins the device tree to the remote services install flow, and gives the tree the port facts it
 * shows. Each install or uninstall wraps the tree's service in a TreeServiceNode, which copies the
 * facts before the flow runs. Afterwards, port names reach the environment by address and record
 * only. Until Connect is called, every call is a no-op, reports no services, or requires admin.
 */
#include "app/tree_remote_ports.h"

#include <utility>

#include "discovery/date_time.h"
#include "ports/remote_services_page.h"

namespace vornik {
namespace {

// A service node as the install sees it. The install may run a modal dialog during which a new
// query replaces the device's services, so the node's facts are copied first and the tree is told
// by address and record, never through the service itself.
class TreeServiceNode final : public TreeService {
 public:
  // Dereferences the service's record, so the callers must check it first.
  TreeServiceNode(TEnvironment& environment, const TDeviceInfo& device, const TService& service)
      : environment_(environment),
        described_(DescribeService(device, service)),
        record_(*service.Record()),
        port_(service.PortName()) {}

  ServiceToInstall Describe() const override { return described_; }
  std::string PortName() const override { return port_; }
  void SetPortName(std::string_view port) override {
    // Updates the local copy, so later PortName calls during the same flow see the new name even
    // if the tree's service has been replaced.
    port_ = std::string(port);
    environment_.MarkServicePort(described_.address, record_, port);
  }
  void ClearServicePortName() override { SetPortName({}); }

 private:
  TEnvironment& environment_;
  ServiceToInstall described_;
  SDPRecord record_;
  std::string port_;
};

}  // namespace

// Copies the device's paging and identity facts together with the record's protocol numbers and
// texts. The service must have a record.
ServiceToInstall DescribeService(const TDeviceInfo& device, const TService& service) {
  const SDPRecord& record = *service.Record();
  ServiceToInstall described;
  described.address = device.address;
  described.class_of_device = device.class_of_device;
  described.page_scan_period_mode = device.page_scan_period_mode;
  described.page_scan_repetition_mode = device.page_scan_repetition_mode;
  described.page_scan_mode = device.page_scan_mode;
  described.device_name = device.name;
  described.id_psm = IdPsmOf(&device);
  described.record_type = record.type;
  described.psm = record.psm;
  described.scn = record.scn;
  described.psm_data = record.hcrp_data_psm;
  described.psm_control = record.hcrp_control_psm;
  described.psm_notification = record.hcrp_notification_psm;
  described.uuid = record.uuid;
  described.service_name = record.service_name;
  described.service_description = record.service_description;
  described.provider_name = record.provider_name;
  described.queried = FromDateTime(service.TimeStamp());
  return described;
}

void TreeRemotePorts::Connect(TEnvironment& environment, RemoteServicesPage& page) {
  environment_ = &environment;
  page_ = &page;
}

void TreeRemotePorts::InstallFromTree(TDeviceInfo& device, TService& service) {
  // Services without a record cannot be installed or uninstalled and are ignored, as is every call
  // before Connect.
  if (page_ == nullptr || service.Record() == nullptr) return;
  TreeServiceNode node(*environment_, device, service);
  page_->Install().InstallFromTree(node);
}

void TreeRemotePorts::UninstallFromTree(TDeviceInfo& device, TService& service) {
  if (page_ == nullptr || service.Record() == nullptr) return;
  TreeServiceNode node(*environment_, device, service);
  page_->Install().UninstallFromTree(node);
}

// Before Connect, admin rights are treated as required.
bool TreeRemotePorts::RequireAdmin() { return page_ == nullptr || page_->Operations().RequireAdmin(); }

std::string TreeRemotePorts::PortOfService(const BD_ADDR& address, const SDPRecord& record) const {
  return page_ != nullptr ? page_->Table().PortOfService(address, record) : std::string();
}

bool TreeRemotePorts::HasServicesOf(const BD_ADDR& address) const {
  return page_ != nullptr && page_->Table().HasServicesOf(address);
}

void TreeRemotePorts::ClearPortName(std::string_view port) {
  if (environment_ != nullptr) environment_->ClearPortName(port);
}

void TreeRemotePorts::Repaint() {
  if (environment_ != nullptr) environment_->Repaint();
}

}  // namespace vornik
