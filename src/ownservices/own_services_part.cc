/*
 * Builds the own-services part of the main window in two stages. The constructor creates the
 * process starter, the applications and the table at once. ConnectRemoteServices later adds the
 * dialog, the port operations and the page, and then binds the two buttons to the page. Until that
 * second stage the buttons get no handler from here, and LayoutWindow has no dialog to return.
 */
#include "ownservices/own_services_part.h"

#include "ownservices/ask_own_service.h"
#include "autostart/local_applications.h"
#include "platform/local_clock.h"
#include "ownservices/own_services.h"
#include "ownservices/own_services_page.h"
#include "ports/remote_services_page.h"
#include "shell/form1.h"

namespace vornik {
namespace {

// The grid's filler column reaches past any window's right edge.
constexpr int kScreenWidth = 4096;

}  // namespace

// Declaration order matters: the starter comes before the applications and the applications before
// the table, because each is built from the one declared before it.
struct OwnServicesPart::State {
  State(TForm1& form, const OpenPortQuery& open_ports)
      : form(form),
        open_ports(open_ports),
        applications(form.GetRegistry(), form.Root(), starter),
        table(form.SGOwnServices, form.BDeinstall, kScreenWidth, applications) {}

  TForm1& form;
  const OpenPortQuery& open_ports;
  SpawningProcessStarter starter;
  LocalApplications applications;
  TOwnServices table;
  SystemLocalClock clock;
  std::unique_ptr<TFAskOwnService> dialog;
  std::unique_ptr<PortOperations> operations;
  std::unique_ptr<OwnServicesPage> page;
};

OwnServicesPart::OwnServicesPart(TForm1& form, const OpenPortQuery& open_ports)
    : state_(std::make_unique<State>(form, open_ports)) {}

OwnServicesPart::~OwnServicesPart() = default;

ApplicationStarter& OwnServicesPart::Applications() { return state_->applications; }

OwnServiceTable& OwnServicesPart::Table() { return state_->table; }

void OwnServicesPart::ConnectRemoteServices(RemoteServicesPage* remote, DeviceTree& tree) {
  TForm1& form = state_->form;
  OsSpecific* os = form.GetOsSpecific();
  // Without a remote page or an OS layer nothing is built, so the dialog, operations and page stay
  // null.
  if (remote == nullptr || os == nullptr) return;
  State& state = *state_;
  // The offer callback captures the State by reference and the remote page by pointer, so both
  // must outlive the dialog. Each call rebuilds the offer from the current remote ports and from
  // both tables.
  state.dialog = std::make_unique<TFAskOwnService>(
      [&state, remote] {
        return BuildPortOffer(remote->Ports(), false, state.form.Os().Is9x(), &state.table,
                              remote->Table());
      },
      state.clock);
  state.operations = std::make_unique<PortOperations>(form.Ui(), form.Loop(), *os, form.Driver(),
                                                      state.open_ports);
  state.page = std::make_unique<OwnServicesPage>(OwnServicesEnvironment{
      .ui = form.Ui(),
      .os = *os,
      .driver = form.Driver(),
      .operations = *state.operations,
      .table = state.table,
      .dialog = *state.dialog,
      .remote_services = remote->Table(),
      .ports = remote->Ports(),
      .tree = tree});
  // Both handlers dereference the page, so they are bound only after the page exists.
  form.BInstallOwn.on_click = [&state] { state.page->InstallOwnService(); };
  form.BDeinstall.on_click = [&state] { state.page->UninstallSelected(); };
}

Form* OwnServicesPart::LayoutWindow(std::string_view section) {
  // Null for every other section, and also for "AskOwnWin" before ConnectRemoteServices has built
  // the dialog.
  return section == "AskOwnWin" ? state_->dialog.get() : nullptr;
}

}  // namespace vornik
