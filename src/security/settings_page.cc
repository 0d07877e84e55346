/*
 * Builds the settings tab's controls on the main window, fills them from the settings store, the
 * driver and the OS layer, and writes them back when BApply is pressed. Every user change goes
 * through Changed, which sets dirty_ unless loading_ is set; the program sets loading_ around its
 * own filling of controls so that handlers leave the pending state alone. Apply stores the page,
 * makes every part reload from the store (this page's LoadSettings clears dirty_), then writes
 * security to the driver; Cancel reads security back and reloads likewise. A driver step that
 * fails marks the page dirty again.
 */
#include "security/settings_page.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "discovery/class_of_device.h"
#include "osspecific/driver_interface.h"
#include "platform/codepage.h"
#include "security/driver_pin.h"
#include "security/encryption_rule.h"
#include "shell/form1.h"

namespace vornik {
namespace {

// Load and Save use the same section and key for each value.
constexpr std::string_view kInquirySection = "Settings\\Inquiry";
constexpr std::string_view kHistorySection = "Settings\\HistoryList";
constexpr std::string_view kSettingsSection = "Settings";

// The search settings' limits and defaults.
constexpr int kDurationMin = 1, kDurationMax = 40, kDurationDefault = 10;
constexpr int kPauseMin = 5, kPauseMax = 1200, kPauseDefault = 300;
constexpr int kNonFoundMin = 0, kNonFoundMax = 64, kNonFoundDefault = 2;

// Font colours of the PIN match label: kGreen when both fields agree, kRed otherwise.
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kRed = 0xFF0000;

// The device types the combo offers and the minor class of each (major class Computer).
struct DeviceType {
  std::string_view item;
  std::uint32_t minor;
};
// The combo receives its items in this order, so a combo index is also an index into this array:
// index 0 is Laptop with minor 3.
constexpr DeviceType kDeviceTypes[] = {{"Laptop", 3}, {"Desktop", 1}, {"Server", 2}};
constexpr std::uint32_t kComputerMajorClass = 1;

template <typename Parent>
void Place(Parent& parent, Control& control, const Rect& bounds) {
  control.SetBounds(bounds);
  parent.Add(control);
}

void PlaceSpin(Panel& parent, SpinEdit& spin, const Rect& bounds, int min, int max, int value) {
  spin.SetRange(min, max);
  spin.SetValue(value);
  Place(parent, spin, bounds);
}

}  // namespace

SettingsPage::SettingsPage(TForm1& form, UnknownServicesFilter* unknown_services)
    : form_(form), unknown_services_(unknown_services) {
  // Events are connected after the controls got their defaults, and SetClean then disables both
  // buttons until the first change.
  BuildControls();
  SetTexts();
  ConnectEvents();
  SetClean();
}

void SettingsPage::BuildControls() {
  TabSheet& page = form_.TSSettings;

  // Two columns that fit the smallest main window.
  Place(page, GBInquiry, {8, 4, 236, 174});
  Place(GBInquiry, Label2, {8, 20, 0, 13});
  PlaceSpin(GBInquiry, SEDuration, {112, 16, 65, 22}, kDurationMin, kDurationMax,
            kDurationDefault);
  Place(GBInquiry, Label3, {8, 46, 0, 13});
  PlaceSpin(GBInquiry, SEPause, {112, 42, 65, 22}, kPauseMin, kPauseMax, kPauseDefault);
  Place(GBInquiry, CBAutoSearchDevices, {8, 68, 220, 17});
  Place(GBInquiry, CBAutoSDP, {8, 87, 220, 17});
  Place(GBInquiry, Label6, {8, 108, 0, 13});
  PlaceSpin(GBInquiry, SENonFoundCount, {8, 124, 57, 22}, kNonFoundMin, kNonFoundMax,
            kNonFoundDefault);
  Place(GBInquiry, Label7, {72, 128, 0, 13});
  Place(GBInquiry, CBHideUnknownServices, {8, 150, 220, 17});

  Place(page, GroupBoxObex, {8, 184, 236, 52});
  Place(GroupBoxObex, LObexFolder, {8, 24, 0, 13});
  Place(GroupBoxObex, EObexDir, {64, 20, 124, 21});
  Place(GroupBoxObex, BObexDir, {192, 20, 25, 21});

  Place(page, GBSecurity, {250, 4, 236, 242});
  Place(GBSecurity, CBAuthorization, {8, 16, 220, 17});
  Place(GBSecurity, CBAuthentication, {8, 35, 220, 17});
  Place(GBSecurity, CBEncryption, {24, 54, 204, 17});
  Place(GBSecurity, Label10, {8, 78, 0, 13});
  // Sixteen ANSI characters can need more than 16 UTF-8 bytes (an umlaut takes two), so
  // WriteSecurity checks the length again through DriverPin.
  EPIN.SetMaxLength(kDriverPinBytes);
  EPIN.SetPasswordChar('*');
  Place(GBSecurity, EPIN, {48, 74, 137, 21});
  Place(GBSecurity, LPIN2, {8, 101, 0, 13});
  EPIN2.SetPasswordChar('*');
  Place(GBSecurity, EPIN2, {48, 97, 137, 21});
  Place(GBSecurity, LPINMatching, {48, 120, 0, 13});
  Place(GBSecurity, CBScanable, {8, 136, 220, 17});
  Place(GBSecurity, CBPageable, {8, 155, 220, 17});
  CBTryBeingMaster.SetEnabled(false);
  Place(GBSecurity, CBTryBeingMaster, {8, 174, 220, 17});
  CBForceBeingMaster.SetEnabled(false);
  Place(GBSecurity, CBForceBeingMaster, {8, 193, 220, 17});
  Place(GBSecurity, LDeviceType, {8, 218, 0, 13});
  // Added in kDeviceTypes order; SendDeviceType relies on that order.
  for (const DeviceType& type : kDeviceTypes) CB_DeviceType.AddItem(std::string(type.item));
  Place(GBSecurity, CB_DeviceType, {104, 214, 121, 21});

  BApply.SetDefault(true);
  // Placed on the main window's button row for the settings, not on the tab itself.
  Place(form_.PSettingsButtons, BApply, {192, 8, 97, 25});
  Place(form_.PSettingsButtons, BCancel, {296, 8, 97, 25});
}

void SettingsPage::SetTexts() {
  GBInquiry.SetCaption("Bluetooth Umgebung");
  Label2.SetCaption("Suchdauer:");
  SEDuration.SetSpokenName("Suchdauer");
  Label3.SetCaption("Suchpause:");
  SEPause.SetSpokenName("Suchpause");
  CBAutoSearchDevices.SetCaption("Automatisch suchen");
  CBAutoSDP.SetCaption("autom. nach Diensten fragen");
  Label6.SetCaption("Aus Umgebung entfernen, wenn");
  Label7.SetCaption("mal nicht gefunden");
  SENonFoundCount.SetSpokenName("Aus Umgebung entfernen, wenn so oft nicht gefunden");
  CBHideUnknownServices.SetCaption("Unbekannte Dienste ausblenden");
  CBHideUnknownServices.SetHint("nicht installierbare Dienste werden nicht angezeigt");

  GBSecurity.SetCaption(Ansi("Einstellungen für Eigene Dienste"));
  CBAuthorization.SetCaption("Autorisierung");
  CBAuthorization.SetHint(Ansi("Verbindungsaufbau bestätigen"));
  CBAuthentication.SetCaption("Authentifizierung");
  CBAuthentication.SetHint("Link Key oder PIN austauschen");
  CBEncryption.SetCaption(Ansi("Verschlüsselung"));
  Label10.SetCaption("PIN:");
  EPIN.SetSpokenName("PIN");
  LPIN2.SetCaption("PIN:");
  EPIN2.SetSpokenName("PIN wiederholen");
  CBScanable.SetCaption("Sichtbar");
  CBPageable.SetCaption("Kontaktierbar");
  CBTryBeingMaster.SetCaption("versuche Master zu werden");
  CBForceBeingMaster.SetCaption("erzwinge Master Rolle");
  LDeviceType.SetCaption("Computer Typ");
  CB_DeviceType.SetSpokenName("Computer Typ");

  GroupBoxObex.SetCaption("Obex");
  LObexFolder.SetCaption("Ordner:");
  EObexDir.SetSpokenName("Obex Ordner");
  BObexDir.SetCaption("...");
  BObexDir.SetSpokenName("Obex Ordner suchen");

  BApply.SetCaption(Ansi("Übernehmen"));
  BCancel.SetCaption("Abbrechen");
}

void SettingsPage::ConnectEvents() {
  // These controls only mark the page changed; CBAuthentication, CBForceBeingMaster,
  // CBHideUnknownServices, the PIN fields and the combo get their own handlers below.
  for (SpinEdit* spin : {&SEDuration, &SEPause, &SENonFoundCount}) {
    spin->on_change = [this] { Changed(); };
  }
  for (CheckBox* box : {&CBAutoSearchDevices, &CBAutoSDP, &CBAuthorization, &CBEncryption,
                        &CBScanable, &CBPageable, &CBTryBeingMaster}) {
    box->on_click = [this] { Changed(); };
  }
  // The tree follows the box at once, by the user and by loading alike.
  CBHideUnknownServices.on_click = [this] {
    if (unknown_services_ != nullptr) {
      unknown_services_->SetShowUnknownServices(!CBHideUnknownServices.Checked());
    }
    Changed();
  };
  CBAuthentication.on_click = [this] {
    // While ReadSecurity fills the boxes, the driver's own encryption bit must stay;
    // FollowAuthentication would overwrite it with the authentication state.
    if (loading_) return;
    FollowAuthentication(CBAuthentication, CBEncryption);
    Changed();
  };
  CBForceBeingMaster.on_click = [this] {
    // While loading, LoadSettings and EnableMasterRole apply the rule themselves, with by_user
    // false, so that a stored try wish is kept.
    if (loading_) return;
    ApplyMasterRule(/*by_user=*/true);
    Changed();
  };
  for (Edit* pin : {&EPIN, &EPIN2}) {
    pin->on_change = [this] {
      // Each keystroke in either field compares them again, so BApply turns off as soon as they
      // differ.
      CheckPins();
      Changed();
    };
  }
  CB_DeviceType.on_change = [this] {
    // The device type reaches the driver at once, yet the page still counts as changed.
    SendDeviceType();
    Changed();
  };
  BApply.on_click = [this] { Apply(); };
  BCancel.on_click = [this] { Cancel(); };
}

// Loading and storing -----------------------------------------------------------------------

void SettingsPage::LoadSettings(SettingsStore& store) {
  // Set before any SetValue or SetChecked, so that handlers run by these calls leave dirty_ alone.
  loading_ = true;
  SEDuration.SetValue(store.ReadInteger(kInquirySection, "Duration", kDurationDefault));
  SEPause.SetValue(store.ReadInteger(kInquirySection, "Pause", kPauseDefault));
  // The stored duration and pause take effect now, not only on Apply.
  ApplySearchTiming();
  SENonFoundCount.SetValue(
      store.ReadInteger(kHistorySection, "NonFoundCount", kNonFoundDefault));
  CBAutoSearchDevices.SetChecked(!store.ReadBool(kSettingsSection, "NoBBActivity", false));
  CBAutoSDP.SetChecked(store.ReadBool(kSettingsSection, "AutoSDP", true));
  CBHideUnknownServices.SetChecked(store.ReadBool(kSettingsSection, "HideUnknownServices", true));

  // The current boxes are the defaults that the OS layer may overwrite; without an OS layer they
  // stay.
  bool try_master = CBTryBeingMaster.Checked();
  bool force_master = CBForceBeingMaster.Checked();
  if (OsSpecific* os = form_.GetOsSpecific()) os->GetMasterRole(&try_master, &force_master);
  CBTryBeingMaster.SetChecked(try_master);
  CBForceBeingMaster.SetChecked(force_master);
  // With by_user false, loading a cleared force does not clear a stored try wish.
  ApplyMasterRule(/*by_user=*/false);

  GroupBoxObex.Hide();
  loading_ = false;
  SetClean();
}

void SettingsPage::SaveSettings(SettingsStore& store) {
  store.WriteInteger(kInquirySection, "Duration", SEDuration.Value());
  store.WriteInteger(kInquirySection, "Pause", SEPause.Value());
  store.WriteInteger(kHistorySection, "NonFoundCount", SENonFoundCount.Value());
  store.WriteBool(kSettingsSection, "NoBBActivity", !CBAutoSearchDevices.Checked());
  store.WriteBool(kSettingsSection, "AutoSDP", CBAutoSDP.Checked());
  store.WriteBool(kSettingsSection, "HideUnknownServices", CBHideUnknownServices.Checked());
  store.WriteString(kSettingsSection, "ObexTempDir", EObexDir.Text());
  // The saved values take effect at once, before ReloadAllParts reads them back.
  ApplySearchTiming();
  if (OsSpecific* os = form_.GetOsSpecific()) {
    os->SetMasterRole(CBTryBeingMaster.Checked(), CBForceBeingMaster.Checked());
  }
}

void SettingsPage::ApplySearchTiming() {
  form_.Sender().SetInquiryDuration(static_cast<std::uint8_t>(SEDuration.Value()));
  // The pause is given in seconds: the default 300 becomes 300000 ms.
  form_.IPTimer.SetInterval(Milliseconds(SEPause.Value() * 1000));
}

void SettingsPage::ReloadAllParts() {
  // A store opened anew, so each part reads what SaveSettings wrote; this page's LoadSettings also
  // clears dirty_.
  SettingsStore store(form_.GetRegistry());
  store.Open();
  form_.Parts()->LoadSettings(store);
}

// The driver's security settings -------------------------------------------------------------

bool SettingsPage::ReadSecurity() {
  const std::optional<std::uint32_t> mode = form_.Driver().GetSecurityMode();
  if (!mode) return false;
  loading_ = true;
  // A set NotDiscoverable or NotConnectable bit clears its box; the other three bits check their
  // boxes directly.
  const bool authentication = (*mode & kSecurityAuthentication) != 0;
  CBAuthentication.SetChecked(authentication);
  CBAuthorization.SetChecked((*mode & kSecurityAuthorization) != 0);
  CBEncryption.SetChecked((*mode & kSecurityEncryption) != 0);
  // Encryption is selectable only with authentication, the same rule that FollowAuthentication
  // keeps for user changes.
  CBEncryption.SetEnabled(authentication);
  CBScanable.SetChecked((*mode & kSecurityNotDiscoverable) == 0);
  CBPageable.SetChecked((*mode & kSecurityNotConnectable) == 0);
  loading_ = false;

  const std::optional<std::string> pin = form_.Driver().GetPin();
  // The security mode is already shown when the PIN read fails; dirty_ stays as it was.
  if (!pin) return false;
  loading_ = true;
  // The driver's UTF-8 PIN is shown as ANSI text, converted into a buffer of 17 bytes: 16 and the
  // NUL.
  const std::string shown = form_.Converter().UTF8_to_Str(*pin, kDriverPinBytes + 1);
  EPIN.SetText(shown);
  EPIN2.SetText(shown);
  loading_ = false;
  // Run once loading_ is cleared, so that the match label and BApply follow the new text.
  CheckPins();
  SetClean();
  return true;
}

bool SettingsPage::WriteSecurity() {
  // Built from the boxes with the inverse of ReadSecurity's mapping, so reading back what was
  // written gives the same boxes.
  std::uint32_t mode = 0;
  if (CBAuthentication.Checked()) mode |= kSecurityAuthentication;
  if (CBEncryption.Checked()) mode |= kSecurityEncryption;
  if (CBAuthorization.Checked()) mode |= kSecurityAuthorization;
  if (!CBScanable.Checked()) mode |= kSecurityNotDiscoverable;
  if (!CBPageable.Checked()) mode |= kSecurityNotConnectable;
  // The mode goes first; a refused mode stops before the PIN.
  if (!form_.Driver().SetSecurityMode(mode)) return false;
  const std::optional<std::string> pin = DriverPin(form_.Converter(), EPIN.Text());
  if (!pin) {
    // The mode has already been written at this point; only the PIN is left unchanged.
    ShowPinTooLong(form_.Ui());
    return false;
  }
  return form_.Driver().SetPin(*pin);
}

// Master role and device type ----------------------------------------------------------------

void SettingsPage::EnableMasterRole() {
  // loading_ keeps the box changes made by ApplyMasterRule from counting as user changes.
  loading_ = true;
  CBForceBeingMaster.SetEnabled(true);
  ApplyMasterRule(/*by_user=*/false);
  loading_ = false;
}

void SettingsPage::ApplyMasterRule(bool by_user) {
  if (CBForceBeingMaster.Checked()) {
    CBTryBeingMaster.SetChecked(true);
    CBTryBeingMaster.SetEnabled(false);
    return;
  }
  // Without force the wish to try is free wherever the controller can switch roles at all.
  CBTryBeingMaster.SetEnabled(CBForceBeingMaster.Enabled());
  // Checking force checks and fixes try; a user who then clears force gets try enabled and
  // cleared.
  if (by_user) CBTryBeingMaster.SetChecked(false);
}

void SettingsPage::LoadDeviceType(const std::array<std::uint8_t, 3>& class_of_device,
                                  std::uint32_t& major, std::uint32_t& minor,
                                  std::uint32_t& services) {
  const ClassOfDeviceParts parts = SplitClassOfDevice(class_of_device);
  services = parts.service_classes;
  major = parts.major;
  minor = parts.minor;
  // The three outputs are set in every case; only the Computer major class selects a combo entry.
  // For example, minor 3 selects Laptop, and a minor not in the table leaves the combo as it was.
  if (major != kComputerMajorClass) return;
  for (const DeviceType& type : kDeviceTypes) {
    if (type.minor == minor) {
      CB_DeviceType.SetItemIndex(CB_DeviceType.IndexOfItem(std::string(type.item)));
    }
  }
}

void SettingsPage::SendDeviceType() {
  // No item chosen (a typed text that is none): the minor class stays.
  const int index = CB_DeviceType.ItemIndex();
  // The index maps into kDeviceTypes because the combo's items were added in that order.
  if (index >= 0) form_.device_minor = kDeviceTypes[index].minor;
  // The main window's major, minor and service classes are packed into three bytes by the sender,
  // then handed to the OS layer if there is one.
  const std::array<std::uint8_t, 3> class_of_device = form_.Sender().WriteClassOfDevice(
      form_.device_major, form_.device_minor, form_.device_services);
  if (OsSpecific* os = form_.GetOsSpecific()) os->SetCoD(class_of_device);
}

// The buttons ----------------------------------------------------------------------------------

void SettingsPage::Apply() {
  SettingsStore store(form_.GetRegistry());
  store.Open();
  SaveSettings(store);
  // Reloading runs this page's LoadSettings, which clears dirty_; a failure of WriteSecurity below
  // sets it again.
  ReloadAllParts();
  const bool written = WriteSecurity();
  // A new pause starts from now.
  form_.IPTimer.SetEnabled(false);
  // The timer runs only while automatic search is checked.
  form_.IPTimer.SetEnabled(CBAutoSearchDevices.Checked());
  // What the driver refused stays pending, to be applied again or cancelled.
  if (!written) Changed();
}

void SettingsPage::Cancel() {
  const bool read = ReadSecurity();
  // The search settings go back to the stored values, and LoadSettings leaves the page clean.
  ReloadAllParts();
  // The security settings shown are not the driver's when it could not be asked.
  if (!read) Changed();
}

void SettingsPage::Changed() {
  if (loading_) return;
  dirty_ = true;
  UpdateButtons();
}

void SettingsPage::SetClean() {
  dirty_ = false;
  UpdateButtons();
}

void SettingsPage::UpdateButtons() {
  // BApply needs both a pending change and equal PINs: with dirty_ set and the fields "1234" and
  // "123", only BCancel is enabled.
  BApply.SetEnabled(dirty_ && pins_match_);
  BCancel.SetEnabled(dirty_);
}

void SettingsPage::CheckPins() {
  // The PINs are compared as typed, before any conversion to UTF-8.
  pins_match_ = EPIN.Text() == EPIN2.Text();
  LPINMatching.SetCaption(pins_match_ ? Ansi("PINs stimmen überein") : "PINs sind unterschiedlich");
  LPINMatching.SetFont({.color = pins_match_ ? kGreen : kRed});
  UpdateButtons();
}

}  // namespace vornik
