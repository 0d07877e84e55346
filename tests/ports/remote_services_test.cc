// The table "Fremde Dienste", its uninstall and properties flows, and the records loaded at start.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/root_dir.h"
#include "ports/change_security_settings.h"
#include "ports_fixture.h"
#include "state_write_watch.h"

namespace vornik {
namespace {

// Builds a test record from the fixture's sample for the given port and overrides only the service
// and device texts. Every other field, including the address and the security settings, comes from
// SampleRecord. The tests below rely on that sample address showing as AB-CD-EF-12-34-56.
TvCOMInfo Record(std::string_view port, std::string_view service, std::string_view device) {
  TvCOMInfo record = SampleRecord(port);
  record.ServiceName = service;
  record.DeviceDesc = device;
  return record;
}

// Fixture that reaches the page's table through Page(). The helpers work on the fake OS behind
// os_, so a test can check what was stored apart from what the grid shows.
class RemoteServicesTest : public PortsTest {
 protected:
  TRemoteServices& Table() { return Page().Table(); }
  // ASSERT_TRUE inside a void helper ends only this helper when the store fails. The calling test
  // goes on, so a failed store shows up as a later mismatch as well.
  void Store(TvCOMInfo record) { ASSERT_TRUE(os_->InstallService(record, true)); }
  // Stores the record as the install would and lists it.
  void Install(const TvCOMInfo& record) {
    Store(record);
    Table().AddRemoteService(record);
  }
  // True while the fake OS still holds an install record for the port. The record read back is
  // thrown away.
  bool HasRecord(std::string_view port) {
    TvCOMInfo record;
    return os_->GetInstallInfo(port, &record);
  }
};

// Calling Page() alone builds the page, so the grid gets its headings. An empty table still keeps
// a header row plus one blank data row, which Rows() renders as "||": three empty cells joined by
// bars.
TEST_F(RemoteServicesTest, AnEmptyTableShowsOneBlankRowAndDisablesBothButtons) {
  Page();
  EXPECT_EQ(grid_.Cell(0, 0), "vCOM");
  EXPECT_EQ(grid_.Cell(1, 0), "Dienstname");
  EXPECT_EQ(grid_.Cell(2, 0), Ansi("Gerätename"));
  EXPECT_EQ(grid_.ColWidth(3), 1024);
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(Rows(), std::vector<std::string>{"||"});
  EXPECT_FALSE(uninstall_.Enabled());
  EXPECT_FALSE(properties_.Enabled());
}

// Adding a port that is already listed replaces its entry instead of adding a duplicate. The entry
// count stays at 2, and the new COM5 row moves behind COM6. Table().RowCount() counts the header
// too, so two entries give 3.
TEST_F(RemoteServicesTest, AddingAListedPortMovesItsRowToTheEnd) {
  Table().AddRemoteService(Record("COM5", "Serial Port", "Nokia 6310"));
  Table().AddRemoteService(Record("COM6", "Dial-up Networking", "Nokia 6310"));
  EXPECT_TRUE(uninstall_.Enabled());
  EXPECT_TRUE(properties_.Enabled());
  Table().AddRemoteService(Record("COM5", "Fax", "Nokia 6310"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"COM6|Dial-up Networking|Nokia 6310",
                                              "COM5|Fax|Nokia 6310"}));
  EXPECT_EQ(Table().RowCount(), 3);
  ASSERT_EQ(Table().Entries().size(), 2u);
  EXPECT_EQ(Table().Entries()[1].service.ServiceName, "Fax");
}

// RemoveRemoteService returns false for a port that is not listed and for an empty name, and the
// row stays. Removing the last real entry brings back the blank-row state of an empty table, with
// both buttons disabled again.
TEST_F(RemoteServicesTest, RemovingTheOnlyRowBlanksItAndDisablesTheButtons) {
  Table().AddRemoteService(Record("COM5", "Serial Port", "Nokia 6310"));
  EXPECT_FALSE(Table().RemoveRemoteService("COM6"));
  EXPECT_FALSE(Table().RemoveRemoteService(""));
  EXPECT_TRUE(Table().RemoveRemoteService("COM5"));
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(Rows(), std::vector<std::string>{"||"});
  EXPECT_TRUE(Table().Entries().empty());
  EXPECT_FALSE(uninstall_.Enabled());
  EXPECT_FALSE(properties_.Enabled());
  EXPECT_EQ(Table().RemoveSelected(), "");  // the blank row is nothing to remove
  // For an empty table, Table().RowCount() counts only the header while the grid still shows two
  // rows. The two counts therefore differ by one whenever there are no entries.
  EXPECT_EQ(Table().RowCount(), 1);
}

// With an empty device text, the row shows the record's address instead. HasServicesOf compares
// all six bytes exactly, so changing the first byte from 0x56 to 0x57 misses. RefreshDeviceNames
// keeps the address while names_ knows no name for the device, and swaps in the learned name once
// one is known.
TEST_F(RemoteServicesTest, AnAddressShownForAMissingNameGivesWayToTheLearnedName) {
  Table().AddRemoteService(Record("COM5", "Serial Port", ""));
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|AB-CD-EF-12-34-56"});
  EXPECT_TRUE(Table().HasServicesOf({0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));
  EXPECT_FALSE(Table().HasServicesOf({0x57, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));
  Page().RefreshDeviceNames();
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|AB-CD-EF-12-34-56"});
  names_.names[{0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}] = "Nokia 6310";
  Page().RefreshDeviceNames();
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|Nokia 6310"});
}

TEST_F(RemoteServicesTest, LoadingListsRemoteRecordsAndHandsTheirPortsToThePortList) {
  Store(Record("COM5", "Serial Port", "Nokia 6310"));
  TvCOMInfo other = Record("LPT2", "Drucker", "");
  other.BD_ADDR = {1, 2, 3, 4, 5, 6};
  Store(other);
  TvCOMInfo own = Record("COM8", "Slave COM Port", "Local Bluetooth Card");
  own.LocalService = true;
  Store(own);
  // A record whose port name the driver could not take.
  Set(std::string(kComList) + "\\6", "PORTNAME", RegValue::Text("COM7\\..\\x"));
  Set(std::string(kComList) + "\\6", "FRIENDLYNAME", RegValue::Text("Kaputt"));
  // Only the two remote records are listed: the record flagged LocalService and the record with
  // the broken port name get no row, and no box is shown. SetSystemPorts then keeps only COM1,
  // because COM5, COM8 and LPT2 were all taken by records read during the load.
  Page().LoadPortRecords();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"COM5|Serial Port|Nokia 6310",
                                              "LPT2|Drucker|06-05-04-03-02-01"}));
  Page().Ports().SetSystemPorts("COM1,COM5,COM8,LPT2");
  EXPECT_EQ(Page().Ports().SystemPorts(), std::vector<std::string>{"COM1"});
  EXPECT_TRUE(ui_.boxes.empty());
}

// One subkey gets a ServiceName of the wrong value type and a BD_ADDR text that is not an address.
// Loading shows a single "Registry Fehler" box and keeps the COM5 row it had already read; COM6 is
// not listed.
TEST_F(RemoteServicesTest, ADamagedRecordShowsTheRegistryBoxAndKeepsWhatWasReadBefore) {
  Store(Record("COM5", "Serial Port", "Nokia 6310"));
  Store(Record("COM6", "Fax", "Nokia 6310"));
  Set(std::string(kComList) + "\\5", "ServiceName", RegValue::Dword(7));
  Set(std::string(kComList) + "\\5", "BD_ADDR", RegValue::Text("kein Wert"));
  Page().LoadPortRecords();
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|Nokia 6310"});
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].caption, "Registry Fehler");
}

// Every uninstall and properties test starts with COM5 installed and its row selected the way a
// user would select it. Row 0 is the header, so the data row is row 1.
class UninstallTest : public RemoteServicesTest {
 protected:
  void SetUp() override {
    RemoteServicesTest::SetUp();
    Install(Record("COM5", "Serial Port", "Nokia 6310"));
    ASSERT_TRUE(grid_.SelectCellByUser(0, 1));
  }
};

// Answering Yes walks the whole uninstall. The record is deleted and the table blanks, the driver
// receives exactly one RENUMERATE_PORTS code, and the loop's virtual clock advances by exactly
// 1000 ms. The spooler ends up running again, and the tree clears COM5.
TEST_F(UninstallTest, YesDeletesTheRecordRenumeratesAndRestartsTheSpoolerOnVirtualTime) {
  std::vector<ServiceState> spooler_at_question;
  ui_.on_box = [&](const MessageBoxSpec&) { spooler_at_question.push_back(Spooler()); };
  ui_.Answer(MsgResult::kYes);
  // The watch counts only writes to the spooler state file made after this point, so earlier setup
  // writes do not affect the count of 2 asserted below.
  StateWriteWatch spooler_writes(RunPath(root_.path(), "services") / "spooler");
  const Milliseconds start = loop_.Now();
  uninstall_.Click();

  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].caption, Ansi("Bestätigung Deinstallation"));
  EXPECT_EQ(ui_.boxes[0].text,
            Ansi("Sind Sie sicher, daß Sie den Dienst\n    \"COM5\"\ndeinstallieren wollen?"));
  EXPECT_EQ(ui_.boxes[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(ui_.boxes[0].icon, MsgIcon::kQuestion);
  EXPECT_FALSE(HasRecord("COM5"));
  EXPECT_EQ(Rows(), std::vector<std::string>{"||"});
  EXPECT_EQ(driver_end_.codes(), std::vector<std::uint32_t>{RENUMERATE_PORTS});
  EXPECT_EQ(loop_.Now() - start, Milliseconds(1000));
  EXPECT_EQ(spooler_writes.TakeWrites(), 2);  // stopped, then running again
  EXPECT_EQ(Spooler(), ServiceState::kRunning);
  EXPECT_EQ(tree_.cleared, std::vector<std::string>{"COM5"});
}

// Each case sets up one reason to refuse, clicks uninstall and checks that nothing changed. It
// compares the captions of the boxes shown against the case's list. Boxes are cleared before each
// click, so the final size check covers only the last case's single box.
TEST_F(UninstallTest, EachRefusalChangesNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"no rights",
       [this] { DeleteTree("HARDWARE\\DEVICEMAP\\SERIALCOMM"); },
       {"Admin-Rechte erforderlich"}},
      {"port open", [this] { open_ports_.open.insert("COM5"); },
       {Ansi("Port geöffnet")}},
      {"answer no", [this] { ui_.Answer(MsgResult::kNo); },
       {Ansi("Bestätigung Deinstallation")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ui_.boxes.clear();
    uninstall_.Click();
    std::vector<std::string> captions;
    for (const MessageBoxSpec& box : ui_.boxes) captions.push_back(box.caption);
    EXPECT_EQ(captions, c.captions);
    EXPECT_TRUE(HasRecord("COM5"));
    EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|Nokia 6310"});
    EXPECT_TRUE(driver_end_.received().empty());
    // Restores the allowed state for the next case: the key is recreated and no port is open. This
    // runs even for cases that never touched them.
    CreateKey("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    open_ports_.open.clear();
  }
  EXPECT_EQ(ui_.boxes.size(), 1u);
}

// The open-port refusal uses an information icon rather than the question icon of the confirmation
// box, and it states the reason in its text.
TEST_F(UninstallTest, TheOpenPortBoxExplainsWhy) {
  open_ports_.open.insert("COM5");
  uninstall_.Click();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            Ansi("Der Port ist noch geöffnet. Eine geöffnete Schnittstelle\nkann nicht "
                 "deinstalliert werden.\nSchließen Sie bitte die Schnittstelle und\nversuchen es "
                 "nocheinmal."));
  EXPECT_EQ(ui_.boxes[0].icon, MsgIcon::kInformation);
}

// Inherits the COM5 install and selection from UninstallTest. Stored uses EXPECT, so a missing
// record fails the test but still returns a default record for the checks that follow.
class PropertiesTest : public UninstallTest {
 protected:
  TFChangeSecuritySettings& Dialog() { return Page().ChangeSecuritySettings(); }
  TvCOMInfo Stored() {
    TvCOMInfo record;
    EXPECT_TRUE(os_->GetInstallInfo("COM5", &record));
    return record;
  }
};

// The stored device text wins over the learned name "Nokia" in EName, and the address follows in
// parentheses. BChange stays disabled until a box changes. The play clicks nothing, so the dialog
// closes without sending anything to the driver.
TEST_F(PropertiesTest, TheDialogShowsTheStoredRecord) {
  names_.names[{0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}] = "Nokia";
  PlayModal("FChangeSecuritySettings", [&](Form&) {
    EXPECT_EQ(Dialog().Caption(), "Eigenschaften");
    EXPECT_EQ(Dialog().EName.Text(), "Nokia 6310 (AB-CD-EF-12-34-56)");
    EXPECT_EQ(Dialog().ECOM.Text(), "COM5");
    EXPECT_TRUE(Dialog().CBAuthentication.Checked());
    EXPECT_TRUE(Dialog().CBEncryption.Checked());
    EXPECT_TRUE(Dialog().CBEncryption.Enabled());
    EXPECT_TRUE(Dialog().CBNokiaWorkarounds.Checked());  // the sample's minimum duration
    EXPECT_TRUE(Dialog().CBNokiaWorkarounds.Visible());
    EXPECT_TRUE(Dialog().CBAllowRoleSwitch.Visible());
    EXPECT_FALSE(Dialog().BChange.Enabled());
  });
  properties_.Click();
  EXPECT_EQ(modal_runs_, std::vector<std::string>{"FChangeSecuritySettings"});
  EXPECT_TRUE(driver_end_.received().empty());  // cancelled
}

// Turning authentication off clears and disables the encryption box and enables BChange. After the
// change, Security, DontSendRPN and MinConnectionDuration are all stored as 0, the driver receives
// one renumeration, and no test dialog follows. Double-clicking the grid opens the same dialog as
// the button.
TEST_F(PropertiesTest, SwitchingAuthenticationOffStoresSecurityZeroAndRunsNoTest) {
  PlayModal("FChangeSecuritySettings", [&](Form&) {
    Dialog().CBAuthentication.Toggle();
    EXPECT_FALSE(Dialog().CBEncryption.Checked());
    EXPECT_FALSE(Dialog().CBEncryption.Enabled());
    EXPECT_TRUE(Dialog().BChange.Enabled());
    Dialog().CBNokiaWorkarounds.Toggle();
    Dialog().BChange.Click();
  });
  grid_.DblClickByUser();
  const TvCOMInfo stored = Stored();
  EXPECT_EQ(stored.Security, 0u);
  EXPECT_EQ(stored.DontSendRPN, 0);
  EXPECT_EQ(stored.MinConnectionDuration, 0u);
  EXPECT_EQ(driver_end_.codes(), std::vector<std::uint32_t>{RENUMERATE_PORTS});
  EXPECT_EQ(modal_runs_, std::vector<std::string>{"FChangeSecuritySettings"});
}

// Reinstalls COM5 with all three security fields zero. Turning authentication on checks encryption
// by itself, and the stored Security becomes 3. Turning the workaround box on stores DontSendRPN 1
// and MinConnectionDuration 3000. After saving, FTestCon runs.
TEST_F(PropertiesTest, SwitchingAuthenticationOnStoresItAndOffersTheTest) {
  TvCOMInfo plain = Record("COM5", "Serial Port", "Nokia 6310");
  plain.Security = 0;
  plain.DontSendRPN = 0;
  plain.MinConnectionDuration = 0;
  Install(plain);
  ASSERT_TRUE(grid_.SelectCellByUser(0, 1));
  PlayModal("FChangeSecuritySettings", [&](Form&) {
    EXPECT_FALSE(Dialog().CBEncryption.Enabled());
    EXPECT_FALSE(Dialog().CBNokiaWorkarounds.Checked());
    Dialog().CBAuthentication.Toggle();
    EXPECT_TRUE(Dialog().CBEncryption.Checked());
    Dialog().CBNokiaWorkarounds.Toggle();
    Dialog().BChange.Click();
  });
  properties_.Click();
  const TvCOMInfo stored = Stored();
  EXPECT_EQ(stored.Security, 3u);
  EXPECT_EQ(stored.DontSendRPN, 1);
  EXPECT_EQ(stored.MinConnectionDuration, 3000u);
  EXPECT_EQ(modal_runs_, (std::vector<std::string>{"FChangeSecuritySettings", "FTestCon"}));
}

// An LPT port hides the workaround box, and role_switch_capable_ false hides the role switch box.
// A device text equal to the address text counts as no name, so the learned name shows and is
// stored as DeviceDesc. Authentication with encryption switched off stores Security 1. Row 2 is
// selected because LPT2 was added after COM5.
TEST_F(PropertiesTest, AnLptPortHasNoNokiaOptionAndAnAddressTextTakesTheLearnedName) {
  TvCOMInfo printer = Record("LPT2", "Drucker", "AB-CD-EF-12-34-56");
  Install(printer);
  ASSERT_TRUE(grid_.SelectCellByUser(0, 2));
  role_switch_capable_ = false;
  names_.names[{0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}] = "Laserdrucker";
  PlayModal("FChangeSecuritySettings", [&](Form&) {
    EXPECT_FALSE(Dialog().CBNokiaWorkarounds.Visible());
    EXPECT_FALSE(Dialog().CBAllowRoleSwitch.Visible());
    EXPECT_EQ(Dialog().EName.Text(), "Laserdrucker (AB-CD-EF-12-34-56)");
    Dialog().CBEncryption.Toggle();
    Dialog().BChange.Click();
  });
  properties_.Click();
  TvCOMInfo stored;
  ASSERT_TRUE(os_->GetInstallInfo("LPT2", &stored));
  EXPECT_EQ(stored.DeviceDesc, "Laserdrucker");
  EXPECT_EQ(stored.Security, 1u);
}

// Once that registry subkey is deleted, the selected record cannot be read. The click then opens
// no dialog and sends nothing to the driver.
TEST_F(PropertiesTest, ARecordThatCannotBeReadChangesNothing) {
  DeleteTree(std::string(kComList) + "\\4");
  properties_.Click();
  EXPECT_TRUE(modal_runs_.empty());
  EXPECT_TRUE(driver_end_.received().empty());
}

}  // namespace
}  // namespace vornik
