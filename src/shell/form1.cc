/*
 * Builds the main window in code and connects it to the driver and the subsystem parts. The
 * constructor lays out the pages, takes the single-instance lock, creates the parts and loads the
 * device type from the stored Class of Device. Driver messages come in through FormNotifyC99 and
 * are either passed to the parts or shown on the Info page. Closing only hides the window until
 * shutdown is allowed. The destructor tears down each piece before what it depends on, ending with
 * the OS layer, and alive_ lets posted tasks notice that the form is gone.
 */
#include "shell/form1.h"

#include <initializer_list>
#include <utility>

#include "link/c99_dispatcher.h"
#include "platform/codepage.h"
#include "sdp/address.h"
#include "shell/local_adapter.h"
#include "shell/placeholder_parts.h"

namespace vornik {
namespace {

OsSpecificServices OsServicesOf(const ShellServices& services) {
  return {services.registry, services.ui, services.loop, services.service_states, services.root,
          services.mirel};
}

OsVersionTests VersionTestsOf(const COSVersion& os) {
  return {os.Is9x(), os.IsNT4(), os.IsNT5()};
}

// Only cells of column 0 of a services grid can be selected.
void SelectOnlyFirstColumn(StringGrid& grid) {
  // Clicks on any other column are refused, so a selection stays in column 0.
  grid.on_select_cell = [](int col, int /*row*/, bool& can_select) { can_select = col == 0; };
}

}  // namespace

// alive_ shares a pointer to this form with posted tasks; the destructor sets it to null, and
// PostToWindow skips tasks that find it null or released.
TForm1::TForm1(const ShellServices& services)
    : Form("Form1"),
      services_(services),
      alive_(std::make_shared<TForm1*>(this)),
      tray_icon_(services.tray_area),
      animated_tray_icons_(services.loop, tray_icon_),
      converter_(services.os_version.IsWin95(), services.ui),
      os_specific_(OsServicesOf(services), VersionTestsOf(services.os_version)),
      driver_(services.ui) {
  // The form from its resource; the texts, the tray animation and the handles start empty.
  SetVisible(false);
  BuildForm();
  layout_ = {{{"ChangeSecuritySettings", {0, 0, 343, 186}, {}},
              {"TestCon", {0, 0, 316, 152}, {}},
              {"AskOwnWin", {0, 0, 354, 214}, {}},
              {"AskRemoteWin", {0, 0, 290, 160}, {}},
              {"SDPWin2", {0, 0, 274, 237}, {}},
              {"MainWin", {0, 0, 408, 379}, {}}}};
  // Every section's kept bounds start equal to its designed defaults.
  for (LayoutSlot& slot : layout_) slot.kept = slot.defaults;

  // Only one program runs; a second start shows the first one's window and ends.
  if (!LockMon()) {
    // Wakes the instance that holds the lock so that it shows its window.
    NamedEvent::Signal(services_.root, kShowEventName);
    services_.desktop.ExitProcess(0);
    // Reached only when ExitProcess returns, as on a test's desktop; constructed_ stays false, so
    // the destructor leaves alone the tray icon and the parts that were never made.
    return;
  }

  // No printer protocol known yet, and no shutdown allowed yet.
  hcrp_supported_ = false;
  allow_shut_down_ = false;

  // The other subsystems' tables and pages.
  parts_ = services_.make_parts ? services_.make_parts(*this)
                                : MakePlaceholderParts(*this);
  // Marks that parts_ exists; the destructor touches the tray icon, the notifications and the
  // parts only when this is set.
  constructed_ = true;

  // The texts, the controls' events and the version shown.
  SetTexts();
  ConnectEvents();
  // A file version with ms 0x00010000 and ls 0x00070002 shows as "Vornik v1.0.7 Build 2".
  version_text_ = vornik::VersionText(services_.file_version);
  LVersion.SetCaption("Vornik v" + version_text_);

  // The tray icon's first try, and the application's icon.
  TrayIconTimer.SetEnabled(true);
  services_.desktop.SetApplicationIcon(ILAppImage.Name(), 0);

  // The device type from the stored Class of Device.
  device_major = 1;
  device_minor = 3;
  device_services = 16;
  std::array<std::uint8_t, 3> class_of_device{};
  if (OsSpecific* os = GetOsSpecific()) os->GetCoD(&class_of_device);
  if (class_of_device != std::array<std::uint8_t, 3>{}) {
    // The three fields are passed by reference, so each part may overwrite what an earlier one
    // wrote.
    parts_->LoadDeviceType(class_of_device, device_major, device_minor, device_services);
  }
}

// Setting alive_ to null first makes any task still queued by PostToWindow skip this form during
// and after teardown.
TForm1::~TForm1() {
  *alive_ = nullptr;
  // The single-instance lock goes first, so that a new start need not wait.
  LockMutex.reset();
  // The channel and its reader.
  CloseCOM99();
  channel_.reset();
  // The show event's watcher.
  watch_event_.reset();
  // The tray icon, the notifications and the subsystems.
  if (constructed_) {
    // The tray icon is removed here; AnimatedTrayIcons leaves it in place when destroyed.
    tray_icon_.SetIcon({TrayIconSet::kIdle, 0}, TrayOperation::kDelete);
    notifications_.reset();
    // Notifications go first, then the parts free their search state while they still exist.
    parts_->FreeSearchState();
    parts_.reset();
  }
  // The OS layer last: the others used it.
  os_specific_.ReleaseOsSpecific();
}

// A lock already held is kept and reported without a new try. Otherwise each call makes one
// attempt, and a failed attempt leaves LockMutex null so that the next call tries again.
bool TForm1::LockMon() {
  if (!LockMutex) {
    std::uint32_t error = 0;
    LockMutex = NamedMutex::TryAcquire(services_.root, kLockMutexName, &error);
  }
  return LockMutex != nullptr;
}

void TForm1::BuildForm() {
  // The window's designed size; the constraints stop the user from shrinking it below 500 by 400.
  SetBounds({0, 0, 574, 502});
  SetConstraints({.min_width = 500, .min_height = 400});

  StatusBar1.SetSimpleText("Bereit");
  Add(StatusBar1);

  PanelBottom.SetBounds({0, 0, 574, 41});
  PanelBottom.SetAlign(Align::kBottom);
  Add(PanelBottom);
  BOK.SetBounds({8, 8, 75, 25});
  Bevel1.SetBounds({96, 2, 2, 37});
  LTabSheetHelp.SetBounds({104, 2, 453, 35});
  LTabSheetHelp.SetAutoSize(false);
  LTabSheetHelp.SetWordWrap(true);
  LTabSheetHelp.SetAnchors({.left = true, .top = true, .right = true, .bottom = false});
  PanelBottom.Add(BOK);
  PanelBottom.Add(Bevel1);
  PanelBottom.Add(LTabSheetHelp);

  PageControl1.SetAlign(Align::kClient);
  PageControl1.SetImages(ILPageImages.Name());
  Add(PageControl1);
  const std::pair<TabSheet*, int> pages[] = {
      {&TSRemote, 5}, {&TSLocal, 1}, {&TSPerformance, 6}, {&TSSettings, 2}, {&TSInfo, 4}};
  // The pages are added in the order of this array, each with an image index into ILPageImages.
  for (const auto& [page, image] : pages) {
    page->SetImageIndex(image);
    PageControl1.AddPage(*page);
    // The page's designed size, so that what it holds is laid out before the page control
    // first sizes its pages.
    page->SetBounds({0, 0, PageControl1.Bounds().width, PageControl1.Bounds().height});
  }

  // Each table fills its page above a row of buttons.
  const auto place_buttons = [](TabSheet& page, Panel& row, std::initializer_list<Control*> controls) {
    row.SetBounds({0, 0, 0, 41});
    row.SetAlign(Align::kBottom);
    page.Add(row);
    // Buttons start 8 pixels in and step by 104 (97 wide plus a 7-pixel gap): two buttons sit at 8
    // and 112, and a third would sit at 216.
    int left = 8;
    for (Control* control : controls) {
      control->SetBounds({left, 8, 97, 25});
      row.Add(*control);
      left += 104;
    }
  };

  SGRemoteServices.SetAlign(Align::kClient);
  SGRemoteServices.SetColCount(4);
  SGRemoteServices.SetRowCount(2);
  SGRemoteServices.SetFixedCols(0);
  SGRemoteServices.SetColSizing(true);
  const int remote_widths[] = {56, 222, 170, 64};
  // The loop bound must match SetColCount(4) and the four widths above.
  for (int col = 0; col < 4; ++col) SGRemoteServices.SetColWidth(col, remote_widths[col]);
  SelectOnlyFirstColumn(SGRemoteServices);
  place_buttons(TSRemote, PRemoteButtons, {&BDeinstallRemoteService, &BRemoteProperties});
  TSRemote.Add(SGRemoteServices);

  SGOwnServices.SetAlign(Align::kClient);
  SGOwnServices.SetColCount(3);
  SGOwnServices.SetRowCount(2);
  SGOwnServices.SetFixedCols(0);
  SGOwnServices.SetColSizing(true);
  const int own_widths[] = {52, 334, 64};
  for (int col = 0; col < 3; ++col) SGOwnServices.SetColWidth(col, own_widths[col]);
  SelectOnlyFirstColumn(SGOwnServices);
  place_buttons(TSLocal, POwnButtons, {&BDeinstall, &BInstallOwn});
  TSLocal.Add(SGOwnServices);

  SGPerformance.SetAlign(Align::kClient);
  SGPerformance.SetColCount(11);
  SGPerformance.SetRowCount(3);
  // Two fixed header rows leave one data row until more rows are set.
  SGPerformance.SetFixedRows(2);
  SGPerformance.SetFixedCols(0);
  SGPerformance.SetDefaultColWidth(55);
  SGPerformance.SetColWidth(0, 42);
  SGPerformance.SetColWidth(1, 75);
  SGPerformance.SetColSizing(true);
  SelectOnlyFirstColumn(SGPerformance);
  TSPerformance.Add(SGPerformance);

  PSettingsButtons.SetBounds({0, 0, 0, 41});
  PSettingsButtons.SetAlign(Align::kBottom);
  TSSettings.Add(PSettingsButtons);
  CBTabSheetHelp.SetBounds({8, 12, 161, 17});
  CBTabSheetHelp.SetChecked(true);
  PSettingsButtons.Add(CBTabSheetHelp);

  BuildInfoPage();

  // SetTexts later renames Items()[0] and Items()[1], so these two must be added first and in this
  // order.
  PMIconTray.Add({.caption = "Show1", .on_click = [this] { ShowMainWindow(); }});
  PMIconTray.Add({.caption = "Exit1", .on_click = [this] { ExitCommand(); }});
}

void TForm1::BuildInfoPage() {
  const auto place_label = [this](Label& label, int left, int top) {
    label.SetBounds({left, top, 0, 13});
    TSInfo.Add(label);
  };
  const auto place_field = [this](Edit& edit, const Rect& bounds, bool read_only) {
    edit.SetBounds(bounds);
    if (read_only) {
      edit.SetReadOnly(true);
      edit.SetColor(ControlColor::kMenu);
    }
    TSInfo.Add(edit);
  };
  place_label(Label1, 8, 8);
  place_field(EBD_ADDR, {24, 24, 121, 21}, true);
  place_label(Label4, 8, 48);
  ELocalName.SetMaxLength(245);
  place_field(ELocalName, {24, 64, 345, 21}, false);
  BChangeLocalName.SetBounds({376, 64, 75, 25});
  // Nothing to apply until the name is edited.
  BChangeLocalName.SetEnabled(false);
  TSInfo.Add(BChangeLocalName);
  place_label(Label5, 8, 88);
  place_field(EEBMRevision, {24, 104, 345, 21}, true);
  place_label(Label8, 8, 128);
  place_field(EFirmwareVersion, {24, 144, 345, 21}, true);
  place_label(LVersion, 8, 176);
  place_label(LOnlineService, 8, 208);
  place_label(LabelServiceURL, 96, 208);
  LabelServiceURL.SetFont({.color = 0x0000FF, .bold = false, .underline = true});
  LabelServiceURL.SetCursor(Cursor::kHand);
}

void TForm1::SetTexts() {
  SetCaption("Vornik");
  BOK.SetCaption("OK");
  TSRemote.SetCaption("Fremde Dienste");
  TSLocal.SetCaption("Eigene Dienste");
  TSPerformance.SetCaption("Aktive Verbindungen");
  TSSettings.SetCaption("Einstellungen");
  TSInfo.SetCaption("Info");
  BDeinstallRemoteService.SetCaption("Deinstallieren");
  BDeinstall.SetCaption("Deinstallieren");
  BRemoteProperties.SetCaption("Eigenschaften");
  BInstallOwn.SetCaption("Installieren");
  CBTabSheetHelp.SetCaption("Hilfetexte anzeigen");
  BChangeLocalName.SetCaption(Ansi("Übernehmen"));
  Label1.SetCaption("lokale Bluetooth Adresse:");
  Label4.SetCaption("lokaler Name:");
  Label5.SetCaption("Modul-Revision:");
  Label8.SetCaption("Firmware-Version:");
  LOnlineService.SetCaption("Online Service");
  PMIconTray.Items()[0].caption = "Anzeigen";
  PMIconTray.Items()[1].caption = "Beenden";
}

void TForm1::ConnectEvents() {
  TrayIconTimer.on_timer = [this] { OnTrayIconTimer(); };
  // Any edit of the name enables the apply button; ShowLocalName and ApplyLocalName disable it
  // again.
  ELocalName.on_change = [this] { BChangeLocalName.SetEnabled(true); };
  BChangeLocalName.on_click = [this] { ApplyLocalName(); };
  PageControl1.on_change = [this] { OnPageChange(); };
  // Does nothing while no service URL has been set.
  LabelServiceURL.on_click = [this] {
    if (!service_url_.empty()) services_.ui.OpenUrl(service_url_);
  };
  BOK.on_click = [this] { OnOk(); };
  CBTabSheetHelp.on_click = [this] {
    Bevel1.SetVisible(CBTabSheetHelp.Checked());
    LTabSheetHelp.SetVisible(CBTabSheetHelp.Checked());
  };
  // Each showing brings the window forward and starts the parts' updates; the null check covers a
  // showing before parts_ exists.
  on_show = [this] {
    BringToFront();
    services_.desktop.SetForegroundWindow(*this);
    if (parts_) parts_->StartUpdates();
  };
  on_close_query = [this](bool& can_close) { OnCloseQuery(can_close); };
}

void TForm1::OnPageChange() {
  TabSheet* page = PageControl1.ActivePage();
  if (page == &TSRemote) {
    SetHelpText("Sie sehen eine Aufstellung aller installierten fremden Dienste.");
    // Only the remote page also asks the parts to refresh device names.
    parts_->RefreshDeviceNames();
  } else if (page == &TSLocal) {
    SetHelpText(Ansi("Sie sehen eine Aufstellung aller installieten eigenen Dienste, zu denen "
                     "fremde Geräte aufbauen können, wenn der dazugehörige Dienst gestartet "
                     "wurde."));
  } else if (page == &TSPerformance) {
    SetHelpText(Ansi("Sie sehen eine Aufstellung aller lokal geöffneten Dienste."));
  } else if (page == &TSSettings) {
    SetHelpText(Ansi("Hier können Sie Einstellungen Ihrer Karte und des Monitors verändern."));
  } else if (page == &TSInfo) {
    SetHelpText(Ansi("Die Versionsnummern brauchen Sie für Rückfragen beim Support."));
  }
}

// OK hides the SDP window and the main window; the program keeps running.
void TForm1::OnOk() {
  parts_->HideSdpWindow();
  Hide();
}

void TForm1::ShowMainWindow() {
  services_.desktop.SetForegroundWindow(*this);
  Show();
  BringToFront();
}

// While allow_shut_down_ is false, the close is refused and the window is only hidden.
void TForm1::OnCloseQuery(bool& can_close) {
  if (!allow_shut_down_) {
    can_close = false;
    Hide();
    return;
  }
  // The window position is stored and the channel closed before the application is told to end.
  StoreWinPos();
  CloseCOM99();
  can_close = true;
  // The main window's close ends the application.
  Terminate();
}

// The task holds alive_ only weakly: once the form is destroyed, the pointer is null or the shared
// state is gone, and the task is dropped without running.
void TForm1::PostToWindow(std::function<void(TForm1&)> task) {
  services_.loop.Post([alive = std::weak_ptr<TForm1*>(alive_), task = std::move(task)] {
    const auto form = alive.lock();
    if (form && *form != nullptr) task(**form);
  });
}

// Info page ---------------------------------------------------------------------------------

void TForm1::ShowOwnAddress(const BD_ADDR& address) { EBD_ADDR.SetText(AddressText(address)); }

void TForm1::ShowLocalName(std::string text) {
  ELocalName.SetText(std::move(text));
  // Disabled after the text is set, so even if setting the text raises on_change the button ends
  // up disabled: a name from the adapter needs no applying.
  BChangeLocalName.SetEnabled(false);
}

void TForm1::ShowRevision(std::string text) { EEBMRevision.SetText(std::move(text)); }

void TForm1::ShowFirmwareVersion(std::string text) { EFirmwareVersion.SetText(std::move(text)); }

void TForm1::ApplyLocalName() {
  // The name goes to the driver with room for two NUL bytes behind at most 239 bytes of text.
  const std::string utf8 = converter_.Str_to_UTF8(ELocalName.Text(), 240);
  // The same UTF-8 bytes are handed to the driver object and sent to the adapter.
  driver_.SetLocalName(utf8);
  sender_.SendChangeLocalName(utf8);
  BChangeLocalName.SetEnabled(false);
}

// Messages of the driver --------------------------------------------------------------------

void TForm1::FormNotifyC99(C99Buffer message) { TlIncomingData(std::move(message), *this); }

// The only forwarder that checks parts_; the ones below need parts_ to exist.
bool TForm1::IsTestWindowVisible() const { return parts_ && parts_->IsTestWindowVisible(); }
void TForm1::HandleTestMessage(std::span<const std::uint8_t> message) {
  parts_->HandleTestMessage(message);
}
void TForm1::DispatchResponse(std::span<const std::uint8_t> message) {
  parts_->DispatchResponse(message);
}
void TForm1::SetStackActivity(bool active) { parts_->SetStackActivity(active); }
void TForm1::InquiryComplete(std::uint8_t status) { parts_->InquiryComplete(status); }
void TForm1::InquiryResult(std::span<const std::uint8_t> event) { parts_->InquiryResult(event); }
void TForm1::RemoteNameRequest(const std::optional<RemoteNameReply>& reply) {
  parts_->RemoteNameRequest(reply);
}
void TForm1::RaisePinRequest(const BD_ADDR& address) { parts_->RaisePinRequest(address); }
void TForm1::RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t value) {
  parts_->RaiseAuthorizationRequest(address, value);
}

void TForm1::SetLocalAddress(const BD_ADDR& address) {
  local_address_ = address;
  ShowOwnAddress(address);
}

void TForm1::LocalNameReply(std::string_view utf8_name) {
  const bool empty = utf8_name.empty();
  // A name from the adapter is converted from UTF-8 with a limit of 256; an empty one is replaced
  // by the computer's name from the registry.
  ShowLocalName(empty ? ComputerName(services_.registry) : converter_.UTF8_to_Str(utf8_name, 256));
  // The adapter takes the computer's name when it has none of its own.
  if (empty) ApplyLocalName();
}

void TForm1::RevisionReply(std::string_view text) { ShowRevision(CleanRevisionText(text)); }

void TForm1::SetRoleSwitchCapable(bool capable) {
  role_switch_capable_ = capable;
  // Only a capable adapter turns the master role on; false leaves the parts as they are.
  if (capable) parts_->EnableMasterRole();
}

void TForm1::ShowDriverMessage(std::uint16_t number, const BD_ADDR& address) {
  // Driver messages that arrive while notifications_ is null are dropped.
  if (!notifications_) return;
  // When the parts know no name, the empty string makes the box show the address text instead.
  notifications_->ShowDriverMessage(number, address, parts_->DeviceName(address));
}

}  // namespace vornik
