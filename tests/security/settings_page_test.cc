/*
 * Tests the security and settings page of the started main window against a fake driver adapter
 * and a fake registry. Each test picks the driver's replies and the stored values, calls Start,
 * and then works the page's controls and its Apply and Cancel buttons. The checks cover the page's
 * controls, the requests sent to the adapter in order, the values written back to the store, and
 * the window's timer and inquiry length. Parameterised suites run one check over tables of failing
 * requests, out-of-range values, PIN encodings and device classes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "discovery/discovery_fakes.h"
#include "link/hex_bytes.h"
#include "osspecific/driver_registry_keys.h"
#include "platform/codepage.h"
#include "security_fixture.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Bytes;
using testing::Hex;
using testing::SecurityTest;

// Adds helpers that set the driver's security replies and the stored class, and checks on whether
// the page is clean or dirty.
class SettingsPageTest : public SecurityTest {
 protected:
  // The adapter reports `mode` and `pin` (UTF-8) from now on.
  void DriverHas(std::uint32_t mode, std::string_view pin) {
    // The mode goes out as a little-endian 32-bit word and the PIN as a 17-byte zero-padded field.
    // The adapter keeps these replies for every later request with the same code, so a Cancel
    // reads them again.
    adapter.Reply(DIOC_KOLVO_GET_SECURITY_MODE, Output(Le32(mode)));
    adapter.Reply(DIOC_KOLVO_GET_PIN, Output(PinField(pin)));
  }
  // Writes the binary value "CoD" into the driver's service key, which SetUp has already created.
  void StoreClassOfDevice(const Bytes& bytes) {
    RegKey key;
    ASSERT_EQ(key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, kKolvoServiceKey), kErrorSuccess);
    ASSERT_EQ(key.WriteBinary("CoD", bytes), kErrorSuccess);
  }
  SettingsPage& Page() { return security->Settings(); }
  // A clean page has both Apply and Cancel disabled, and a dirty page has both enabled. A
  // mismatched PIN is the one case where Cancel is enabled while Apply is not.
  void ExpectClean() {
    EXPECT_FALSE(Page().BApply.Enabled());
    EXPECT_FALSE(Page().BCancel.Enabled());
  }
  void ExpectDirty() {
    EXPECT_TRUE(Page().BApply.Enabled());
    EXPECT_TRUE(Page().BCancel.Enabled());
  }
};

// After START_SETUP and the firmware read, the page reads the mode and then the PIN. The mode has
// authentication and authorization set, so both boxes are checked. Encryption is unchecked but
// still enabled, because authentication is on. NotConnectable is set, so Pageable is cleared, and
// Scanable stays checked because NotDiscoverable is absent. Filling both PIN fields gives a match,
// shown in green.
TEST_F(SettingsPageTest, ChannelOpenReadsModeAndPinAfterTheFirmwareIntoTheCleanPage) {
  DriverHas(kSecurityAuthentication | kSecurityAuthorization | kSecurityNotConnectable, "1234");
  Start();
  EXPECT_THAT(adapter.RequestCodes(), ElementsAre(START_SETUP, READ_FIRMWARE_VESION,
                                                  DIOC_KOLVO_GET_SECURITY_MODE,
                                                  DIOC_KOLVO_GET_PIN));
  EXPECT_TRUE(Page().CBAuthentication.Checked());
  EXPECT_TRUE(Page().CBAuthorization.Checked());
  EXPECT_FALSE(Page().CBEncryption.Checked());
  EXPECT_TRUE(Page().CBEncryption.Enabled());
  EXPECT_TRUE(Page().CBScanable.Checked());
  EXPECT_FALSE(Page().CBPageable.Checked());
  EXPECT_EQ(Page().EPIN.Text(), "1234");
  EXPECT_EQ(Page().EPIN2.Text(), "1234");
  EXPECT_EQ(Page().LPINMatching.Caption(), Ansi("PINs stimmen überein"));
  EXPECT_EQ(Page().LPINMatching.GetFont().color, 0x008000u);
  ExpectClean();
}

// The driver's UTF-8 bytes C3 A4 C3 9F 31 become the three ANSI characters äß1. Mode 0 leaves
// authentication off, and that disables encryption.
TEST_F(SettingsPageTest, DriverPinInUtf8IsShownInAnsi) {
  DriverHas(0, "\xC3\xA4\xC3\x9F" "1");
  Start();
  EXPECT_EQ(Page().EPIN.Text(), Ansi("äß1"));
  EXPECT_FALSE(Page().CBEncryption.Enabled()) << "encryption needs authentication";
}

struct ReadFailure {
  const char* name;
  std::uint32_t failing;
  const char* text;  // UTF-8
};

class ReadFailureTest : public SettingsPageTest,
                        public ::testing::WithParamInterface<ReadFailure> {};

// When the mode read fails, the PIN request is never sent and no box is checked. When the PIN read
// fails, the mode is still shown but EPIN stays empty. In both cases there is exactly one error
// box.
TEST_P(ReadFailureTest, AFailedRequestShowsItsBoxAndSkipsTheRest) {
  DriverHas(kSecurityAuthentication, "1234");
  adapter.Reply(GetParam().failing, {kErrorGenFailure, {}});
  Start();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, Ansi(GetParam().text));
  EXPECT_EQ(ui.boxes[0].caption, "Fehler bei DeviceIoControl");
  EXPECT_EQ(ui.boxes[0].icon, MsgIcon::kError);
  EXPECT_EQ(Page().EPIN.Text(), "") << "the PIN is not taken after a failure";
  // True only in the PIN-failure case, where the mode reply (authentication) has already reached
  // the page.
  const bool mode_read = GetParam().failing != DIOC_KOLVO_GET_SECURITY_MODE;
  EXPECT_EQ(Page().CBAuthentication.Checked(), mode_read);
  EXPECT_EQ(RequestInputs(DIOC_KOLVO_GET_PIN).size(), mode_read ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ReadFailureTest,
    ::testing::Values(
        ReadFailure{"SecurityMode", DIOC_KOLVO_GET_SECURITY_MODE,
                    "Fehler bei DeviceIoControl (für DIOC_KOLVO_GET_SECURITY_MODE) setzen"},
        ReadFailure{"Pin", DIOC_KOLVO_GET_PIN,
                    "Fehler bei DeviceIoControl (für DIOC_KOLVO_GET_PIN) setzen"}),
    [](const auto& info) { return std::string(info.param.name); });

// NoBBActivity "1" appears as an unchecked automatic search, so the pause timer is never started.
// The stored pause of 60 seconds becomes a 60000 ms interval, and the duration is handed on to the
// sender as well.
TEST_F(SettingsPageTest, StoredSettingsAreLoadedAndApplied) {
  Store("Settings\\Inquiry", "Duration", "20");
  Store("Settings\\Inquiry", "Pause", "60");
  Store("Settings\\HistoryList", "NonFoundCount", "5");
  Store("Settings", "NoBBActivity", "1");
  Store("Settings", "AutoSDP", "0");
  Store("Settings", "HideUnknownServices", "0");
  Start();
  EXPECT_EQ(Page().SEDuration.Value(), 20);
  EXPECT_EQ(Page().SEPause.Value(), 60);
  EXPECT_EQ(Page().SENonFoundCount.Value(), 5);
  EXPECT_FALSE(Page().CBAutoSearchDevices.Checked());
  EXPECT_FALSE(Page().CBAutoSDP.Checked());
  EXPECT_FALSE(Page().CBHideUnknownServices.Checked());
  EXPECT_EQ(form->Sender().InquiryDuration(), 20);
  EXPECT_EQ(form->IPTimer.Interval(), Milliseconds(60000));
  EXPECT_FALSE(form->IPTimer.Enabled()) << "no search starts by itself";
  EXPECT_FALSE(Page().GroupBoxObex.Visible());
  ExpectClean();
}

struct StoredValueCase {
  const char* name;
  const char* duration;
  const char* pause;
  const char* non_found;
  int shown_duration;
  int shown_pause;
  int shown_non_found;
};

class StoredValueTest : public SettingsPageTest,
                        public ::testing::WithParamInterface<StoredValueCase> {};

// Missing keys take the default for their own field only. A stored pause of 5000 is clamped to
// 1200 and so gives a 1200000 ms timer interval. The three check boxes stay at their checked
// defaults, because nothing for them is stored.
TEST_P(StoredValueTest, ValuesOutsideTheirRangeAreBroughtIntoIt) {
  const StoredValueCase& c = GetParam();
  if (c.duration != nullptr) Store("Settings\\Inquiry", "Duration", c.duration);
  if (c.pause != nullptr) Store("Settings\\Inquiry", "Pause", c.pause);
  if (c.non_found != nullptr) Store("Settings\\HistoryList", "NonFoundCount", c.non_found);
  Start();
  EXPECT_EQ(Page().SEDuration.Value(), c.shown_duration);
  EXPECT_EQ(Page().SEPause.Value(), c.shown_pause);
  EXPECT_EQ(Page().SENonFoundCount.Value(), c.shown_non_found);
  EXPECT_EQ(form->Sender().InquiryDuration(), c.shown_duration);
  EXPECT_EQ(form->IPTimer.Interval(), Milliseconds(c.shown_pause * 1000));
  EXPECT_TRUE(Page().CBAutoSearchDevices.Checked());
  EXPECT_TRUE(Page().CBAutoSDP.Checked());
  EXPECT_TRUE(Page().CBHideUnknownServices.Checked());
}

// Limits as these cases show: duration runs 1 to 40 (default 10), pause 5 to 1200 (default 300),
// and the not-found count 0 to 64 (default 2). Text that is not a number, such as "zehn", "" or
// "2x", falls back to the default.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValueTest,
    ::testing::Values(StoredValueCase{"MissingTakeTheDefaults", nullptr, nullptr, nullptr, 10, 300, 2},
                      StoredValueCase{"AboveTheLimits", "99", "5000", "65", 40, 1200, 64},
                      StoredValueCase{"BelowTheLimits", "0", "-7", "-1", 1, 5, 0},
                      StoredValueCase{"NoNumbers", "zehn", "", "2x", 10, 300, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct DirtyCase {
  const char* name;
  std::function<void(SettingsPage&)> change;
};

class DirtyTest : public SettingsPageTest, public ::testing::WithParamInterface<DirtyCase> {};

// SetRoleSwitchCapable comes first so that the two master boxes are enabled and a toggle on them
// can count as a change.
TEST_P(DirtyTest, AChangeEnablesApplyAndCancel) {
  DriverHas(kSecurityAuthentication, "1234");
  Start();
  form->SetRoleSwitchCapable(true);
  ExpectClean();
  GetParam().change(Page());
  ExpectDirty();
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DirtyTest,
    ::testing::Values(
        DirtyCase{"Duration", [](SettingsPage& p) { p.SEDuration.SetValueByUser(11); }},
        DirtyCase{"Pause", [](SettingsPage& p) { p.SEPause.SetValueByUser(301); }},
        DirtyCase{"AutoSearch", [](SettingsPage& p) { p.CBAutoSearchDevices.Toggle(); }},
        DirtyCase{"AutoSdp", [](SettingsPage& p) { p.CBAutoSDP.Toggle(); }},
        DirtyCase{"NonFoundCount", [](SettingsPage& p) { p.SENonFoundCount.SetValueByUser(3); }},
        DirtyCase{"HideUnknown", [](SettingsPage& p) { p.CBHideUnknownServices.Toggle(); }},
        DirtyCase{"Authorization", [](SettingsPage& p) { p.CBAuthorization.Toggle(); }},
        DirtyCase{"Authentication", [](SettingsPage& p) { p.CBAuthentication.Toggle(); }},
        DirtyCase{"Encryption", [](SettingsPage& p) { p.CBEncryption.Toggle(); }},
        DirtyCase{"Pins", [](SettingsPage& p) {
                    // Both fields get the same text, because a mismatch would keep Apply disabled
                    // and the check would fail.
                    p.EPIN.SetTextByUser("9");
                    p.EPIN2.SetTextByUser("9");
                  }},
        DirtyCase{"Scanable", [](SettingsPage& p) { p.CBScanable.Toggle(); }},
        DirtyCase{"Pageable", [](SettingsPage& p) { p.CBPageable.Toggle(); }},
        DirtyCase{"TryMaster", [](SettingsPage& p) { p.CBTryBeingMaster.Toggle(); }},
        DirtyCase{"ForceMaster", [](SettingsPage& p) { p.CBForceBeingMaster.Toggle(); }},
        DirtyCase{"DeviceType", [](SettingsPage& p) { p.CB_DeviceType.SelectByUser(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing authentication clears encryption and disables it. Setting authentication again brings
// back encryption's earlier checked state.
TEST_F(SettingsPageTest, AuthenticationCarriesEncryptionWithIt) {
  DriverHas(kSecurityAuthentication | kSecurityEncryption, "");
  Start();
  Page().CBAuthentication.Toggle();
  EXPECT_FALSE(Page().CBEncryption.Checked());
  EXPECT_FALSE(Page().CBEncryption.Enabled());
  Page().CBAuthentication.Toggle();
  EXPECT_TRUE(Page().CBEncryption.Checked());
  EXPECT_TRUE(Page().CBEncryption.Enabled());
}

// "12345" against "1234" shows the red mismatch text. Later changes keep Apply disabled until the
// two PINs agree again.
TEST_F(SettingsPageTest, DifferentPinsKeepApplyDisabledWhateverElseChanges) {
  DriverHas(0, "1234");
  Start();
  Page().EPIN2.SetTextByUser("12345");
  EXPECT_EQ(Page().LPINMatching.Caption(), "PINs sind unterschiedlich");
  EXPECT_EQ(Page().LPINMatching.GetFont().color, 0xFF0000u);
  EXPECT_FALSE(Page().BApply.Enabled());
  EXPECT_TRUE(Page().BCancel.Enabled());
  Page().CBScanable.Toggle();
  EXPECT_FALSE(Page().BApply.Enabled()) << "a mismatched PIN is never applied";
  Page().EPIN.SetTextByUser("12345");
  EXPECT_EQ(Page().LPINMatching.Caption(), Ansi("PINs stimmen überein"));
  ExpectDirty();
}

// Trace of the mode: it starts as Authentication|Encryption. Clearing authentication also clears
// encryption, and authorization is switched on. Unchecking Scanable adds NotDiscoverable, and
// unchecking Pageable adds NotConnectable. The word sent is therefore
// Authorization|NotDiscoverable|NotConnectable, and it goes out just before the PIN.
TEST_F(SettingsPageTest, ApplyStoresTheSettingsAndSendsModeThenPin) {
  DriverHas(kSecurityAuthentication | kSecurityEncryption, "1234");
  Start();
  // Clears the start-up's log entries so that only what Apply causes in the recording part is
  // checked.
  log.clear();
  Page().SEDuration.SetValueByUser(15);
  Page().SEPause.SetValueByUser(120);
  Page().SENonFoundCount.SetValueByUser(4);
  Page().CBAutoSDP.Toggle();
  Page().CBAuthentication.Toggle();
  Page().CBAuthorization.Toggle();
  Page().CBScanable.Toggle();
  Page().CBPageable.Toggle();
  Page().EPIN.SetTextByUser("4321");
  Page().EPIN2.SetTextByUser("4321");
  Page().BApply.Click();

  EXPECT_THAT(RequestInputs(DIOC_KOLVO_SET_SECURITY_MODE),
              ElementsAre(Le32(kSecurityAuthorization | kSecurityNotDiscoverable |
                               kSecurityNotConnectable)));
  EXPECT_THAT(RequestInputs(DIOC_KOLVO_SET_PIN), ElementsAre(PinField("4321")));
  const auto codes = adapter.RequestCodes();
  EXPECT_EQ(codes[codes.size() - 2], DIOC_KOLVO_SET_SECURITY_MODE);
  EXPECT_EQ(codes.back(), DIOC_KOLVO_SET_PIN);
  EXPECT_EQ(Stored("Settings\\Inquiry", "Duration"), "15");
  EXPECT_EQ(Stored("Settings\\Inquiry", "Pause"), "120");
  EXPECT_EQ(Stored("Settings\\HistoryList", "NonFoundCount"), "4");
  // Automatic search is still checked, so NoBBActivity is "0" and the pause timer runs. AutoSDP
  // was toggled off from its default. HideUnknownServices keeps its checked default "1".
  EXPECT_EQ(Stored("Settings", "NoBBActivity"), "0");
  EXPECT_EQ(Stored("Settings", "AutoSDP"), "0");
  EXPECT_EQ(Stored("Settings", "HideUnknownServices"), "1");
  EXPECT_EQ(Stored("Settings", "ObexTempDir"), "");
  EXPECT_EQ(form->Sender().InquiryDuration(), 15);
  EXPECT_EQ(form->IPTimer.Interval(), Milliseconds(120000));
  EXPECT_TRUE(form->IPTimer.Enabled());
  EXPECT_THAT(log, ElementsAre("LoadSettings")) << "every part takes the stored settings";
  ExpectClean();
}

// Unchecking automatic search stops a timer that is already running, and stores NoBBActivity as
// "1".
TEST_F(SettingsPageTest, ApplyWithoutAutomaticSearchStopsThePause) {
  Start();
  form->IPTimer.SetEnabled(true);
  Page().CBAutoSearchDevices.Toggle();
  Page().BApply.Click();
  EXPECT_FALSE(form->IPTimer.Enabled());
  EXPECT_EQ(Stored("Settings", "NoBBActivity"), "1");
}

// The page filters the tree of this environment. Byte 8 of the vendor UUID is changed, so it no
// longer equals UuidFrom16(0x1101) and is hidden as unknown while the box is checked.
TEST_F(SettingsPageTest, HidingUnknownServicesChangesTheTreeAtOnceAndCancelRestoresIt) {
  PageControl pages;
  TEnvironment environment(PlainEnvironment(loop, ui, pages));
  unknown_services = &environment;
  environment.AddOrUpdateDevice(Found(1));
  Uuid vendor = UuidFrom16(0x1101);
  vendor[8] = 0x11;
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Vendor", vendor));
  list.push_back(Service("Serial", UuidFrom16(0x1101)));
  environment.SetDeviceServices(Address(1), ServiceList(std::move(list)));
  const auto shown = [&] {
    std::vector<std::string> texts;
    for (const auto& node : environment.FindDevice(Address(1))->node->Children()) {
      texts.push_back(node->Text());
    }
    return texts;
  };
  Start();
  ASSERT_TRUE(Page().CBHideUnknownServices.Checked());
  EXPECT_EQ(shown(), std::vector<std::string>{"Serial"});

  // The tree changes as soon as the box is toggled, yet the stored value still reads "<missing>".
  // Only Apply writes it, and Cancel restores the filter.
  Page().CBHideUnknownServices.Toggle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Vendor", "Serial"}));
  EXPECT_EQ(Stored("Settings", "HideUnknownServices"), "<missing>");
  ExpectDirty();
  Page().BCancel.Click();
  EXPECT_EQ(shown(), std::vector<std::string>{"Serial"});
}

struct PinFieldCase {
  const char* name;
  const char* typed;  // UTF-8, typed as ANSI
  const char* field;
};

class PinFieldTest : public SettingsPageTest, public ::testing::WithParamInterface<PinFieldCase> {};

// The typed ANSI text is converted to UTF-8 and zero-padded to 17 bytes. Sixteen ASCII characters
// leave only the final byte zero. The two umlauts take two bytes each, so "äß1" fills five bytes.
TEST_P(PinFieldTest, ApplySendsThePinAsUtf8InItsField) {
  DriverHas(0, "1234");
  Start();
  Page().EPIN.SetTextByUser(Ansi(GetParam().typed));
  Page().EPIN2.SetTextByUser(Ansi(GetParam().typed));
  Page().BApply.Click();
  EXPECT_THAT(RequestInputs(DIOC_KOLVO_SET_PIN), ElementsAre(Hex(GetParam().field)));
}

INSTANTIATE_TEST_SUITE_P(
    Pins, PinFieldTest,
    ::testing::Values(PinFieldCase{"SixteenCharacters", "0123456789abcdef",
                                   "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 00"},
                      PinFieldCase{"Empty", "", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                      PinFieldCase{"Umlauts", "äß1",
                                   "C3 A4 C3 9F 31 00 00 00 00 00 00 00 00 00 00 00 00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Twenty UTF-8 bytes do not fit the 17-byte field. The PIN is refused with a "PIN zu lang" box and
// SET_PIN is never sent. The duration and the mode (only NotDiscoverable, from the Scanable
// toggle) are still applied.
TEST_F(SettingsPageTest, APinTooLongForTheDriverIsRefusedAndTheRestApplied) {
  DriverHas(0, "1234");
  Start();
  const std::string too_long = Ansi("ääääääääää");  // ten characters, twenty bytes of UTF-8
  Page().EPIN.SetTextByUser(too_long);
  Page().EPIN2.SetTextByUser(too_long);
  Page().SEDuration.SetValueByUser(12);
  Page().CBScanable.Toggle();
  Page().BApply.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "PIN zu lang");
  EXPECT_EQ(Stored("Settings\\Inquiry", "Duration"), "12");
  EXPECT_THAT(RequestInputs(DIOC_KOLVO_SET_SECURITY_MODE),
              ElementsAre(Le32(kSecurityNotDiscoverable)));
  EXPECT_THAT(RequestInputs(DIOC_KOLVO_SET_PIN), IsEmpty());
  // The refused PIN waits to be mended or cancelled.
  ExpectDirty();
}

struct WriteFailure {
  const char* name;
  std::uint32_t failing;
  const char* text;  // UTF-8
  std::size_t pins_sent;
};

class WriteFailureTest : public SettingsPageTest,
                         public ::testing::WithParamInterface<WriteFailure> {};

// If the mode request fails, the PIN is not sent. If the PIN request fails, it has been sent once.
// Either way the page stays dirty so the user can try again.
TEST_P(WriteFailureTest, AFailedRequestShowsItsBoxAndLeavesTheChangePending) {
  DriverHas(0, "1234");
  Start();
  adapter.Reply(GetParam().failing, {kErrorInvalidFunction, {}});
  Page().CBAuthorization.Toggle();
  Page().BApply.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, Ansi(GetParam().text));
  EXPECT_EQ(ui.boxes[0].caption, "Fehler bei DeviceIoControl");
  EXPECT_EQ(RequestInputs(DIOC_KOLVO_SET_PIN).size(), GetParam().pins_sent);
  ExpectDirty();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WriteFailureTest,
    ::testing::Values(
        WriteFailure{"SecurityModeThenNoPin", DIOC_KOLVO_SET_SECURITY_MODE,
                     "Fehler bei DeviceIoControl (für DIOC_KOLVO_SET_SECURITY_MODE) setzen", 0},
        WriteFailure{"Pin", DIOC_KOLVO_SET_PIN,
                     "Fehler bei DeviceIoControl (für DIOC_KOLVO_SET_PIN) setzen", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver's replies are changed before Cancel, so Cancel must read them again. That makes two
// GET_PIN requests in all, one at start and one on Cancel. Cancel sends no SET_SECURITY_MODE, and
// the duration goes back to the stored 25.
TEST_F(SettingsPageTest, CancelReadsTheDriverAndTheStoreAgain) {
  DriverHas(kSecurityAuthentication, "1234");
  Store("Settings\\Inquiry", "Duration", "25");
  Start();
  log.clear();
  Page().SEDuration.SetValueByUser(30);
  Page().CBAuthentication.Toggle();
  Page().EPIN.SetTextByUser("0000");
  DriverHas(kSecurityAuthentication | kSecurityAuthorization, "5678");
  Page().BCancel.Click();
  EXPECT_EQ(Page().SEDuration.Value(), 25);
  EXPECT_TRUE(Page().CBAuthentication.Checked());
  EXPECT_TRUE(Page().CBAuthorization.Checked());
  EXPECT_EQ(Page().EPIN.Text(), "5678");
  EXPECT_EQ(RequestInputs(DIOC_KOLVO_GET_PIN).size(), 2u);
  EXPECT_THAT(RequestInputs(DIOC_KOLVO_SET_SECURITY_MODE), IsEmpty());
  EXPECT_THAT(log, ElementsAre("LoadSettings"));
  ExpectClean();
}

// When the re-read of the mode fails, the user's unchecked authentication is kept. The page stays
// dirty, with one error box.
TEST_F(SettingsPageTest, CancelWithoutTheDriverLeavesTheSecurityChangePending) {
  DriverHas(kSecurityAuthentication, "1234");
  Start();
  Page().CBAuthentication.Toggle();
  adapter.Reply(DIOC_KOLVO_GET_SECURITY_MODE, {kErrorGenFailure, {}});
  Page().BCancel.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_FALSE(Page().CBAuthentication.Checked()) << "still the user's choice, not the driver's";
  ExpectDirty();
}

// Both master boxes stay disabled until the controller reports that it can switch roles. Forcing
// checks and locks "try", and Apply stores both flags in the OS layer. Releasing the force clears
// "try" and unlocks it.
TEST_F(SettingsPageTest, MasterRoleWishesWaitForTheControllerAndFollowTheForceRule) {
  Start();
  EXPECT_FALSE(Page().CBTryBeingMaster.Enabled());
  EXPECT_FALSE(Page().CBForceBeingMaster.Enabled());
  form->SetRoleSwitchCapable(true);
  EXPECT_TRUE(Page().CBTryBeingMaster.Enabled());
  EXPECT_TRUE(Page().CBForceBeingMaster.Enabled());
  ExpectClean();

  Page().CBForceBeingMaster.Toggle();
  EXPECT_TRUE(Page().CBTryBeingMaster.Checked());
  EXPECT_FALSE(Page().CBTryBeingMaster.Enabled());
  Page().BApply.Click();
  bool try_master = false;
  bool force_master = false;
  form->GetOsSpecific()->GetMasterRole(&try_master, &force_master);
  EXPECT_TRUE(try_master);
  EXPECT_TRUE(force_master);

  Page().CBForceBeingMaster.Toggle();
  EXPECT_FALSE(Page().CBTryBeingMaster.Checked());
  EXPECT_TRUE(Page().CBTryBeingMaster.Enabled());
}

// Cancel reads the master role back from the OS layer. A stored force sets both boxes and locks
// "try", and a stored (false, false) clears and unlocks it. The AutoSDP toggle only makes the page
// dirty so that Cancel can be clicked.
TEST_F(SettingsPageTest, StoredForceIsAppliedOnceTheControllerCanSwitchRoles) {
  Start();
  form->GetOsSpecific()->SetMasterRole(false, true);
  form->SetRoleSwitchCapable(true);
  Page().CBAutoSDP.Toggle();
  Page().BCancel.Click();
  EXPECT_TRUE(Page().CBForceBeingMaster.Checked());
  EXPECT_TRUE(Page().CBTryBeingMaster.Checked());
  EXPECT_FALSE(Page().CBTryBeingMaster.Enabled());

  // Cancelling a user's force brings the free wish back.
  form->GetOsSpecific()->SetMasterRole(false, false);
  Page().CBAutoSDP.Toggle();
  Page().BCancel.Click();
  EXPECT_FALSE(Page().CBTryBeingMaster.Checked());
  EXPECT_TRUE(Page().CBTryBeingMaster.Enabled());
}

// Choosing a type sends one message to the adapter at once, stores the class in the OS layer and
// sets the window's minor value. The page stays dirty, because the other settings have not been
// applied.
TEST_F(SettingsPageTest, ChoosingADeviceTypeSendsAndStoresItAtOnce) {
  Start();
  Page().CB_DeviceType.SelectByUser(Page().CB_DeviceType.IndexOfItem("Desktop"));
  EXPECT_THAT(MessagesAfterStartUp(1), ElementsAre(Hex("00 16 00 03 04 01 02")));
  std::array<std::uint8_t, 3> stored{};
  form->GetOsSpecific()->GetCoD(&stored);
  EXPECT_EQ(stored, (std::array<std::uint8_t, 3>{0x04, 0x01, 0x02}));
  EXPECT_EQ(form->device_minor, 1u);
  ExpectDirty();
}

struct DeviceTypeCase {
  const char* name;
  const char* stored;
  const char* shown;
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t services;
};

class DeviceTypeTest : public SettingsPageTest,
                       public ::testing::WithParamInterface<DeviceTypeCase> {};

// The stored class picks the list entry and sets the window's major, minor and service values. The
// Phone class matches no entry, so the text is empty, but its values are still taken. With nothing
// stored, the values are the same as Laptop's, yet no entry is shown.
TEST_P(DeviceTypeTest, TheStoredClassSelectsTheDeviceType) {
  StoreClassOfDevice(Hex(GetParam().stored));
  Start();
  EXPECT_EQ(Page().CB_DeviceType.Text(), GetParam().shown);
  EXPECT_EQ(form->device_major, GetParam().major);
  EXPECT_EQ(form->device_minor, GetParam().minor);
  EXPECT_EQ(form->device_services, GetParam().services);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, DeviceTypeTest,
    ::testing::Values(DeviceTypeCase{"NothingStored", "00 00 00", "", 1, 3, 16},
                      DeviceTypeCase{"Laptop", "0C 01 02", "Laptop", 1, 3, 16},
                      DeviceTypeCase{"Server", "08 01 00", "Server", 1, 2, 0},
                      DeviceTypeCase{"DesktopWithServices", "04 21 06", "Desktop", 1, 1, 0x31},
                      DeviceTypeCase{"Phone", "04 02 02", "", 2, 1, 16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik
