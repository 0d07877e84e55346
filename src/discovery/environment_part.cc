/*
 * Builds the discovery subsystem for the main window and wires its pieces together. The clock,
 * driver, environment, SDP dialog and search cycle are members, and each reaches the window
 * through lambdas that capture the form by reference. The SDP dialog gets the driver and the
 * environment, and the search cycle gets both of them plus the dialog. The constructor then gives
 * the environment its pointer back to the cycle, and the destructor clears it again. The remaining
 * methods forward the shell's calls to the member that handles them.
 */
#include "discovery/environment_part.h"

#include "shell/form1.h"

namespace vornik {

// Members are initialised in declaration order (clock_, driver_, environment_, sdp_, search_), so
// every member passed to a later constructor already exists. sdp_ keeps clock_ by reference. Every
// lambda captures the form by reference and relies on the window outliving the part.
EnvironmentPart::EnvironmentPart(TForm1& form)
    : driver_(form.Sender()),
      environment_(
          {.loop = form.Loop(),
           .ui = form.Ui(),
           .pages = form.PageControl1,
           .device_images = form.ILCoDIcons.Name(),
           .state_images = form.ILStates.Name(),
           .set_help_text = [&form](std::string text) { form.SetHelpText(std::move(text)); },
           .may_install =
               [&form] {
                 // Without an OS layer no install is allowed.
                 OsSpecific* os = form.GetOsSpecific();
                 return os != nullptr && os->HasAdminAccess();
               },
           .auto_install_on_port =
               [&form] { return !form.SpecialFuncs().AutoInstallOnPort.empty(); }}),
      sdp_({.loop = form.Loop(),
            .ui = form.Ui(),
            .converter = form.Converter(),
            .clock = clock_,
            .main_window_visible = [&form] { return form.Visible(); },
            .add_window = [&form](Form& window) { form.GetDesktop().AddWindow(window); }},
           driver_, &environment_),
      search_({.loop = form.Loop(),
               .converter = form.Converter(),
               .pause_timer = form.IPTimer,
               .set_status = [&form](std::string text) { form.SetStatusText(std::move(text)); },
               .local_address = [&form] { return form.LocalAddress(); },
               .role_switch_capable = [&form] { return form.RoleSwitchCapable(); },
               .set_inquiry_duration =
                   [&form](int seconds) {
                     // The driver takes the duration as one byte. The cast keeps only the low
                     // eight bits, so 10 seconds stays 10.
                     form.Sender().SetInquiryDuration(static_cast<std::uint8_t>(seconds));
                   },
               .store_device_name =
                   [&form](const BD_ADDR& local, const BD_ADDR& remote, std::string_view name) {
                     // Without an OS layer the name is not stored.
                     if (OsSpecific* os = form.GetOsSpecific()) {
                       os->StoreDeviceName(local, remote, name);
                     }
                   }},
              environment_, sdp_, driver_) {
  // search_ exists only after environment_ has been built, so the environment's link back to the
  // cycle has to be set here.
  environment_.SetSearch(&search_);
}

// Members are destroyed in reverse order, so search_ goes before environment_. Clearing the
// pointer first means the environment never holds a pointer to a destroyed cycle.
EnvironmentPart::~EnvironmentPart() { environment_.SetSearch(nullptr); }

// The environment and the cycle both get the same object. The cycle replaces null with its own
// empty connections.
void EnvironmentPart::SetConnections(DeviceConnections* connections) {
  environment_.SetConnections(connections);
  search_.SetConnections(connections);
}

// "SDPWin2" is the only section that has a window here. Every other section gets null.
Form* EnvironmentPart::LayoutWindow(std::string_view section) {
  return section == "SDPWin2" ? &sdp_ : nullptr;
}

std::string EnvironmentPart::DeviceName(const BD_ADDR& address) const {
  return environment_.DeviceNameOf(address);
}

// Reads the search settings from the store and applies all of them to the cycle in one step.
void EnvironmentPart::LoadSettings(SettingsStore& store) {
  search_.ApplySettings(LoadSearchSettings(store));
}

// Every driver response goes to the dialog, which drops it unless a query is pending.
void EnvironmentPart::DispatchResponse(std::span<const std::uint8_t> message) {
  sdp_.DispatchResponse(message);
}

std::unique_ptr<EnvironmentPart> MakeEnvironmentPart(TForm1& form) {
  return std::make_unique<EnvironmentPart>(form);
}

}  // namespace vornik
