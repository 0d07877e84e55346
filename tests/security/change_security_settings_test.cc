/*
 * Tests the security-settings dialog for one COM port record and where the program creates it.
 * LoadFrom fills the check boxes and name fields from a TvCOMInfo, and user toggles change the
 * boxes. A BChange click writes the choices back into the dialog's own copy of the record and
 * marks it accepted, while BCancel leaves that copy as loaded. Record gives every case the same
 * device address.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "security/change_security_settings.h"
#include "security_fixture.h"

namespace vornik {
namespace {

// The address is kept lowest byte first, so it shows as 00-0A-3A-12-34-56 in the expected texts.
TvCOMInfo Record(std::uint32_t security, std::string port, std::string name) {
  TvCOMInfo record;
  record.Security = security;
  record.PORTNAME = std::move(port);
  record.DeviceDesc = std::move(name);
  record.BD_ADDR = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
  return record;
}

TEST(ChangeSecuritySettingsTest, TextsAndPlaces) {
  TFChangeSecuritySettings dialog;
  EXPECT_EQ(dialog.Caption(), "Eigenschaften");
  EXPECT_EQ(dialog.Bounds().width, 343);
  EXPECT_EQ(dialog.Label1.Caption(), Ansi("Einstellungen für den fremden Dienst:"));
  EXPECT_EQ(dialog.GBSecurity.Caption(), "Sicherheitseinstellungen");
  EXPECT_EQ(dialog.BChange.Caption(), Ansi("Ändern"));
  EXPECT_EQ(dialog.CBNokiaWorkarounds.Caption(), Ansi("Nokia Kompatibilitätsmodus"));
  EXPECT_EQ(dialog.CBAllowRoleSwitch.Caption(), "Role Switch erlauben");
}

// One row per record: the Security value, port and names going in, then the box states, the shown
// text and the DeviceDesc kept after LoadFrom.
struct LoadCase {
  const char* name;
  std::uint32_t security;
  const char* port;
  const char* stored_name;
  const char* known_name;
  bool authentication;
  bool encryption;
  bool encryption_enabled;
  bool nokia_visible;
  const char* shown;
  const char* kept_name;
};

class LoadFromTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFromTest, TheRecordFillsTheDialog) {
  const LoadCase& c = GetParam();
  TFChangeSecuritySettings dialog;
  dialog.LoadFrom(Record(c.security, c.port, c.stored_name), c.known_name, false);
  EXPECT_EQ(dialog.CBAuthentication.Checked(), c.authentication);
  EXPECT_EQ(dialog.CBEncryption.Checked(), c.encryption);
  EXPECT_EQ(dialog.CBEncryption.Enabled(), c.encryption_enabled);
  EXPECT_EQ(dialog.CBNokiaWorkarounds.Visible(), c.nokia_visible);
  EXPECT_EQ(dialog.EName.Text(), c.shown);
  EXPECT_EQ(dialog.ECOM.Text(), c.port);
  EXPECT_EQ(dialog.Record().DeviceDesc, c.kept_name);
  EXPECT_FALSE(dialog.BChange.Enabled());
  EXPECT_FALSE(dialog.Accepted());
}

// Security acts as two bits. With 3 both boxes are checked, with 1 only authentication. With 2 the
// encryption bit alone is ignored and its box disabled. A stored name that is just the address
// text gives way to the known name. With no name at all, the address is shown with a note and
// DeviceDesc stays empty. The Nokia box is hidden in the LPT2 case.
INSTANTIATE_TEST_SUITE_P(
    Records, LoadFromTest,
    ::testing::Values(
        LoadCase{"EncryptedWithName", 3, "COM5", "Telefon", "Anderer", true, true, true, true,
                 "Telefon (00-0A-3A-12-34-56)", "Telefon"},
        LoadCase{"NoAuthenticationHidesEncryption", 2, "COM5", "Telefon", "", false, false, false,
                 true, "Telefon (00-0A-3A-12-34-56)", "Telefon"},
        LoadCase{"AddressAsNameTakesTheKnownName", 1, "COM5", "00-0A-3A-12-34-56", "Telefon",
                 true, false, true, true, "Telefon (00-0A-3A-12-34-56)", "Telefon"},
        LoadCase{"NoNameAnywhere", 0, "LPT2", "", "", false, false, false, false,
                 "00-0A-3A-12-34-56 (Name nicht vorhanden)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeSecuritySettingsTest, NokiaModeAndRoleSwitchFollowTheRecordAndTheAdapter) {
  TFChangeSecuritySettings dialog;
  TvCOMInfo record = Record(1, "COM5", "Telefon");
  record.MinConnectionDuration = 3000;
  record.AllowRoleSwitch = 0;
  // MinConnectionDuration 3000 checks the Nokia box, and AllowRoleSwitch 0 clears the role switch
  // box. The third LoadFrom argument decides whether that box is visible at all.
  dialog.LoadFrom(record, "", true);
  EXPECT_TRUE(dialog.CBNokiaWorkarounds.Checked());
  EXPECT_FALSE(dialog.CBAllowRoleSwitch.Checked());
  EXPECT_TRUE(dialog.CBAllowRoleSwitch.Visible());
  dialog.LoadFrom(Record(1, "COM5", "Telefon"), "", false);
  EXPECT_FALSE(dialog.CBNokiaWorkarounds.Checked());
  EXPECT_TRUE(dialog.CBAllowRoleSwitch.Checked());
  EXPECT_FALSE(dialog.CBAllowRoleSwitch.Visible());
}

TEST(ChangeSecuritySettingsTest, ChangeWritesTheChoiceIntoTheRecord) {
  TFChangeSecuritySettings dialog;
  dialog.LoadFrom(Record(0, "COM5", "Telefon"), "", true);
  // Turning authentication on from Security 0 also checks encryption and enables BChange, which is
  // why the stored Security becomes 3.
  dialog.CBAuthentication.Toggle();
  EXPECT_TRUE(dialog.CBEncryption.Checked());
  EXPECT_TRUE(dialog.BChange.Enabled());
  // A checked Nokia box is stored as DontSendRPN 1 together with MinConnectionDuration 3000.
  dialog.CBNokiaWorkarounds.Toggle();
  dialog.CBAllowRoleSwitch.Toggle();
  dialog.BChange.Click();
  EXPECT_TRUE(dialog.Accepted());
  EXPECT_TRUE(dialog.AuthenticationOn());
  EXPECT_EQ(dialog.ModalResult(), static_cast<int>(MsgResult::kOk));
  EXPECT_EQ(dialog.Record().Security, 3u);
  EXPECT_EQ(dialog.Record().DontSendRPN, 1);
  EXPECT_EQ(dialog.Record().MinConnectionDuration, 3000u);
  EXPECT_EQ(dialog.Record().AllowRoleSwitch, 0);
}

TEST(ChangeSecuritySettingsTest, AuthenticationOffClearsEncryptionAndTheNokiaMode) {
  TvCOMInfo record = Record(3, "COM5", "Telefon");
  record.DontSendRPN = 1;
  record.MinConnectionDuration = 3000;
  TFChangeSecuritySettings dialog;
  dialog.LoadFrom(record, "", false);
  // Turning authentication off unchecks and disables encryption, so Security drops to 0.
  // Unchecking the Nokia box then zeroes both of its fields.
  dialog.CBAuthentication.Toggle();
  EXPECT_FALSE(dialog.CBEncryption.Checked());
  EXPECT_FALSE(dialog.CBEncryption.Enabled());
  dialog.CBNokiaWorkarounds.Toggle();
  dialog.BChange.Click();
  EXPECT_FALSE(dialog.AuthenticationOn());
  EXPECT_EQ(dialog.Record().Security, 0u);
  EXPECT_EQ(dialog.Record().DontSendRPN, 0);
  EXPECT_EQ(dialog.Record().MinConnectionDuration, 0u);
}

TEST(ChangeSecuritySettingsTest, CancelLeavesTheRecordUnaccepted) {
  TFChangeSecuritySettings dialog;
  dialog.LoadFrom(Record(1, "COM5", "Telefon"), "", false);
  dialog.CBAuthentication.Toggle();
  dialog.BCancel.Click();
  EXPECT_FALSE(dialog.Accepted());
  EXPECT_EQ(dialog.ModalResult(), static_cast<int>(MsgResult::kCancel));
  // The toggle before cancelling never reaches the record, which keeps Security 1.
  EXPECT_EQ(dialog.Record().Security, 1u);
}

class ChangeSecurityPartTest : public testing::SecurityTest {};

TEST_F(ChangeSecurityPartTest, TheDialogIsMadeWithTheProgramsDialogsAndKeptInItsLayoutSection) {
  Start();
  // The dialog does not exist before CreateDialogs. Afterwards it is the window registered under
  // its layout name, and an unrelated name gives nullptr.
  EXPECT_EQ(security->ChangeSecuritySettings(), nullptr);
  form->Parts()->CreateDialogs();
  ASSERT_NE(security->ChangeSecuritySettings(), nullptr);
  EXPECT_EQ(form->Parts()->LayoutWindow("ChangeSecuritySettings"),
            security->ChangeSecuritySettings());
  EXPECT_EQ(form->Parts()->LayoutWindow("TestCon"), nullptr);
}

}  // namespace
}  // namespace vornik
