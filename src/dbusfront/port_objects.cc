/*
 * Mirrors the installed remote-service ports of the remote-services page onto the bus as one
 * object per port, and routes that object's method calls back into the page's own user flows. The
 * constructor subscribes to changes of the remote-services and performance grids so that each
 * change schedules a sync, then syncs once. Sync rebuilds the map of exported objects from the
 * page's table: it reuses existing objects, announces new ones, and drops those whose port is no
 * longer listed. Each method handler calls Admit, selects the port's row and drives the page as a
 * user would through RunFlow with scripted dialog decisions. The connection test is posted to the
 * event loop and answers its call later.
 */
#include "dbusfront/port_objects.h"

#include "connections/connections_part.h"
#include "platform/event_loop.h"
#include "ui/ui_services.h"
#include "dbusfront/bus_names.h"
#include "dbusfront/own_service_objects.h"
#include "osspecific/os_layer.h"
#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "ports/change_security_settings.h"
#include "ports/test_con.h"
#include "ports/port_seams.h"
#include "ports/remote_services.h"
#include "ports/remote_services_page.h"
#include "sdp/address.h"
#include "shell/form1.h"

namespace vornik {

PortObjects::PortObjects(BusContext& context) : context_(context) {
  TForm1& form = *context_.models.form;
  // Each change only calls sync_soon rather than Sync, so a burst of changes can be folded into
  // one later pass.
  watched_.push_back(form.SGRemoteServices.ObserveChanges(context_.sync_soon));
  // Cell edits are observed separately; row and column are dropped because any cell change leads
  // to the same full resync.
  watched_.push_back(form.SGRemoteServices.ObserveCells([this](int, int) { context_.sync_soon(); }));
  watched_.push_back(form.SGPerformance.ObserveChanges(context_.sync_soon));
  Sync();
}

// Posted test tasks hold only a weak_ptr to alive_; it expires when this object's members are
// destroyed, so a task still queued after destruction returns without touching this.
PortObjects::~PortObjects() { *alive_ = false; }

void PortObjects::Sync() {
  // kept collects this pass's objects in table order; whatever stays in exported_ is destroyed
  // when the map is replaced at the end.
  std::map<std::string, std::unique_ptr<SnapshotObject>> kept;
  const OpenPortQuery* open_ports = context_.models.open_ports;
  for (const TServiceInfo& entry : context_.models.remote_services->Table().Entries()) {
    // Rows whose name IsPortSegment rejects are skipped, and a port listed on two rows keeps only
    // its first row.
    if (!IsPortSegment(entry.port_name) || kept.contains(entry.port_name)) continue;
    auto found = exported_.find(entry.port_name);
    const bool fresh = found == exported_.end();
    // An existing object is moved out of exported_ and its entry erased, so the final replacement
    // does not destroy it; an unknown port gets a freshly built object.
    std::unique_ptr<SnapshotObject> object =
        fresh ? MakePort(entry.port_name) : std::move(found->second);
    if (!fresh) exported_.erase(found);
    const TvCOMInfo& record = entry.service;
    object->Update("Address", AddressText(record.BD_ADDR));
    // The name the device list has learned since the install, as the page shows it.
    const std::string learned = context_.models.form->Parts()->DeviceName(record.BD_ADDR);
    // When the device list has no name for the address, the record's stored description is shown
    // instead; both are CP1252 text converted to UTF-8 for the bus.
    object->Update("DeviceName", Cp1252ToUtf8(learned.empty() ? record.DeviceDesc : learned));
    object->Update("Service", Cp1252ToUtf8(record.ServiceName));
    // Without an open-port query, every port reports closed.
    object->Update("Open", open_ports != nullptr && open_ports->IsPortOpen(entry.port_name));
    // A new object goes out whole through Announce, which also discards the pending change list;
    // an existing one sends only the properties Update found different.
    if (fresh) {
      object->Announce();
    } else {
      object->Flush();
    }
    kept.emplace(entry.port_name, std::move(object));
  }
  // Replacing the map destroys the objects left in the old one, those of ports the table no longer
  // lists, and each announced managed one emits InterfacesRemoved.
  exported_ = std::move(kept);
}

std::unique_ptr<SnapshotObject> PortObjects::MakePort(const std::string& port) {
  // The object path is built from the port name, for example "port/COM5".
  auto object = std::make_unique<SnapshotObject>(
      context_.connection, BusContext::Path("port/" + port), BusContext::Interface("Port"));
  sdbus::IObject& bus_object = object->Object();
  // The handlers hold a raw pointer because they are registered on the very sdbus object that this
  // SnapshotObject owns, so they cannot outlive it.
  SnapshotObject* target = object.get();
  bus_object.registerMethod("Uninstall")
      .onInterface(object->Interface())
      .withInputParamNames("options")
      .implementedAs([this, port, target](const std::map<std::string, sdbus::Variant>& options) {
        Admit(context_, target->Object());
        Uninstall(port, options);
      });
  bus_object.registerMethod("SetSecurity")
      .onInterface(object->Interface())
      .withInputParamNames("authentication", "encryption")
      .implementedAs([this, port, target](bool authentication, bool encryption) {
        Admit(context_, target->Object());
        SetSecurity(port, authentication, encryption);
        // The bits are read back from the stored install record rather than taken from the
        // request, so the properties show what was really saved: bit 0 is authentication and bit 1
        // encryption, so 3 gives both true and 1 only authentication.
        const std::uint32_t security = StoredSecurity(port);
        target->Update("Authentication", (security & 1) != 0);
        target->Update("Encryption", (security & 2) != 0);
        // Both security properties go out in one PropertiesChanged; Sync never updates these two.
        target->Flush();
      });
  bus_object.registerMethod("Test")
      .onInterface(object->Interface())
      .withOutputParamNames("connected", "message")
      .implementedAs([this, port, target](sdbus::Result<bool, std::string>&& result) {
        Admit(context_, target->Object());
        Test(port, std::move(result));
      });
  // The security bits are read once when the object is made; afterwards only SetSecurity refreshes
  // them.
  const std::uint32_t security = StoredSecurity(port);
  object->Declare("Name", port);
  object->Declare("DevicePath", DevicePath(context_.root, port).string());
  // These are placeholders that Sync overwrites right after MakePort and before Announce; every
  // name must be declared here, because Update looks names up with at() and throws for an unknown
  // one.
  object->Declare("Address", std::string());
  object->Declare("DeviceName", std::string());
  object->Declare("Service", std::string());
  object->Declare("Authentication", (security & 1) != 0);
  object->Declare("Encryption", (security & 2) != 0);
  object->Declare("Open", false);
  return object;
}

std::uint32_t PortObjects::StoredSecurity(const std::string& port) const {
  OsSpecific* os = context_.models.form->GetOsSpecific();
  TvCOMInfo record;
  if (os == nullptr || !os->GetInstallInfo(port, &record)) return 0;
  return record.Security;
}

void PortObjects::SelectRow(const std::string& port) {
  const int row = context_.models.remote_services->Table().FindRowOfPort(port);
  // A row below 1 counts as not listed, and a row the grid refuses to select fails in the same
  // way.
  if (row < 1 || !context_.models.form->SGRemoteServices.SetRow(row)) Fail(NotFound());
}

void PortObjects::Uninstall(const std::string& port,
                            const std::map<std::string, sdbus::Variant>& options) {
  // Confirm defaults to false when the caller leaves it out; it seeds the decisions used while the
  // page's uninstall flow runs.
  const bool confirm = CallOption<bool>(options, "Confirm").value_or(false);
  SelectRow(port);
  RemoteServicesPage& page = *context_.models.remote_services;
  CallDecisions decisions(confirm);
  RunFlow(context_, decisions, [&] {
    page.UninstallSelected();
    // Success is judged by the port's row being gone afterwards, not by anything UninstallSelected
    // returns.
    return page.Table().FindRowOfPort(port) < 1;
  });
}

void PortObjects::SetSecurity(const std::string& port, bool authentication, bool encryption) {
  // The dialog offers encryption only with authentication.
  if (encryption && !authentication) Fail(InvalidArgs("encryption"));
  SelectRow(port);
  RemoteServicesPage& page = *context_.models.remote_services;
  TFChangeSecuritySettings& dialog = page.ChangeSecuritySettings();
  bool changed = false;
  // Any modal form other than the security dialog is cancelled; for that dialog the two boxes are
  // set as requested, Change is clicked, and the dialog's own modal result is returned.
  CallDecisions decisions(false, [&](Form& form) {
    if (&form != &dialog) return static_cast<int>(MsgResult::kCancel);
    dialog.CBAuthentication.SetChecked(authentication);
    dialog.CBEncryption.SetChecked(encryption);
    dialog.BChange.Click();
    // The flow counts as successful only when the dialog accepted the change.
    changed = dialog.Accepted();
    return dialog.ModalResult();
  });
  RunFlow(context_, decisions, [&] {
    page.ShowProperties();
    return changed;
  });
}

void PortObjects::Test(const std::string& port, sdbus::Result<bool, std::string> result) {
  // The record is heap-held so it can be moved into the posted task along with the result.
  auto record = std::make_unique<TvCOMInfo>();
  OsSpecific* os = context_.models.form->GetOsSpecific();
  // Checks that can fail at once do so synchronously, before anything is posted.
  if (context_.models.remote_services->Table().FindRowOfPort(port) < 1 || os == nullptr ||
      !os->GetInstallInfo(port, record.get())) {
    Fail(NotFound());
  }
  // The busy and deciding checks are repeated in the task, because the interface can enter either
  // state between posting and running.
  if (context_.ui.StandingBusy() || context_.ui.Deciding()) Fail(NotPossible());
  context_.models.form->Loop().Post([this, alive = std::weak_ptr<bool>(alive_),
                                     record = std::move(record), result = std::move(result)] {
    // When this object is gone, the task returns without sending any reply.
    if (alive.expired()) return;
    if (context_.ui.StandingBusy() || context_.ui.Deciding()) {
      const BusError busy = NotPossible();
      result.returnError(sdbus::Error(busy.name, busy.message));
    } else {
      RunTest(*record, result);
    }
    // A sync is scheduled after every run, whether it was answered or refused.
    context_.sync_soon();
  });
}

void PortObjects::RunTest(const TvCOMInfo& record,
                          const sdbus::Result<bool, std::string>& result) {
  TFTestCon& dialog = context_.models.remote_services->TestCon();
  EventLoop& loop = context_.models.form->Loop();
  // shown holds the first message box the test raises, and connected is set by RunModal; both
  // outlive TestDecisions, which refers to them.
  std::optional<MessageBoxSpec> shown;
  bool connected = false;
  // The test's answer is the box it shows, success or the driver's reason; a success is the one
  // after which the dialog means to close by its timer.
  class TestDecisions final : public UiServices {
   public:
    TestDecisions(TFTestCon& dialog, EventLoop& loop, std::optional<MessageBoxSpec>& shown,
                  bool& connected)
        : dialog_(dialog), loop_(loop), shown_(shown), connected_(connected) {}
    MsgResult MessageBox(const MessageBoxSpec& box) override {
      // Only the first box is kept; later ones are acknowledged with OK.
      if (!shown_) shown_ = box;
      return MsgResult::kOk;
    }
    int RunModal(Form& form) override {
      if (&form != &dialog_) return static_cast<int>(MsgResult::kCancel);
      dialog_.Show();
      // The click starts the test, and the loop then keeps processing messages until a box has
      // shown, kTestBound (60 s) has passed, or the loop is quitting.
      dialog_.BTest.Click();
      const Milliseconds give_up = loop_.Now() + kTestBound;
      while (!shown_ && loop_.Now() < give_up && !loop_.IsQuitting()) {
        loop_.ProcessMessagesWaiting(give_up);
      }
      connected_ = shown_.has_value() && dialog_.GPTimer.Enabled();
      // The timer is switched off after being read, so the hidden dialog does not go on to run its
      // own close.
      dialog_.GPTimer.SetEnabled(false);
      // A test without success leaves its channel to be closed, as the dialog's cancel does.
      if (!connected_) dialog_.BCancel.Click();
      dialog_.Hide();
      // The modal result is always cancel; the real outcome travels through shown_ and connected_.
      return static_cast<int>(MsgResult::kCancel);
    }
    void Beep() override {}
    bool OpenUrl(const std::string& /*url*/) override { return false; }

   private:
    TFTestCon& dialog_;
    EventLoop& loop_;
    std::optional<MessageBoxSpec>& shown_;
    bool& connected_;
  } decisions(dialog, loop, shown, connected);
  {
    // For the lifetime of this scope, dialogs and message boxes raised by RunConnectionTest reach
    // TestDecisions instead of the user.
    const FrontUi::Scope scope(context_.ui, decisions);
    dialog.RunConnectionTest(record);
  }
  // No box within the bound, or a quitting loop, answers the call with NotPossible.
  if (!shown) {
    const BusError silent = NotPossible();
    result.returnError(sdbus::Error(silent.name, silent.message));
    return;
  }
  // The reply carries the box text converted from CP1252: for example true with the success text,
  // or false with the driver's reason.
  result.returnResults(connected, Cp1252ToUtf8(shown->text));
}

}  // namespace vornik
