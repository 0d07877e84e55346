/*
 * Builds the active-connections table on the main window's grid, event loop and tray animation,
 * with a driver adapter that reads port status and port records through the form. The adapter is
 * declared before the table and so is created first, and the table keeps a reference to it. Name
 * replies are converted from UTF-8 and handed to the table, which puts them into the rows of that
 * address.
 */
#include "connections/connections_part.h"

#include "shell/form1.h"

namespace vornik {

// The main window's driver handle and OS layer.
class ConnectionsPart::FormDriver final : public ConnectionsDriver {
 public:
  explicit FormDriver(TForm1& form) : form_(form) {}

  std::optional<std::vector<std::uint8_t>> ReadPortStatus() override {
    if (!form_.Driver().IsOpen()) return std::nullopt;
    return form_.Driver().GetVcomStatus();
  }
  bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record) override {
    OsSpecific* os = form_.GetOsSpecific();
    return os != nullptr && os->GetInstallInfo(port_name, record);
  }

 private:
  TForm1& form_;
};

ConnectionsPart::ConnectionsPart(TForm1& form, ConnectedDeviceList& devices)
    : form_(form),
      driver_(std::make_unique<FormDriver>(form)),
      performance_(std::make_unique<TPerformance>(form.SGPerformance, form.Loop(), *driver_,
                                                  devices, form.TrayAnimation(),
                                                  UserNumberSeparators())) {}

ConnectionsPart::~ConnectionsPart() = default;

void ConnectionsPart::RemoteNameRequest(const std::optional<RemoteNameReply>& reply) {
  // A missing or failed reply leaves the rows showing the address text.
  if (!reply || reply->status != 0) return;
  // The same limit as the device list's names.
  constexpr std::size_t kNameLimit = 256;
  performance_->UpdateDeviceName(reply->address,
                                 form_.Converter().UTF8_to_Str(reply->name, kNameLimit));
}

}  // namespace vornik
