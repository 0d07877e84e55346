// Installing a remote service from the device tree, and uninstalling it there.
#include <gtest/gtest.h>

#include "ownservices/own_services.h"
#include "platform/codepage.h"
#include "ports/ask_remote_service.h"
#include "ports_fixture.h"

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Binary registry values as the expected tables write them.
RegValue Hex(Bytes bytes) { return RegValue::Binary(bytes); }

class RemoteInstallTest : public PortsTest {
 protected:
  TFAskRemoteService& Dialog() { return Page().AskRemoteService(); }
  // Plays the user who picks `port` in the dialog and confirms.
  void ChoosePort(const std::string& port, std::function<void()> more = {}) {
    // Items are matched by exact name or by the name followed by a space, so labelled entries such
    // as "COM4 (fremd: Serial Port)" are found by their port.
    PlayModal("FAskRemoteService", [this, port, more](Form&) {
      const std::vector<std::string>& items = Dialog().CBCOM.Items();
      const auto it = std::find_if(items.begin(), items.end(), [&](const std::string& item) {
        return item == port || item.starts_with(port + " ");
      });
      // A failed ASSERT only leaves the script, so the modal hook then cancels the form.
      ASSERT_NE(it, items.end()) << port;
      Dialog().CBCOM.SelectByUser(static_cast<int>(it - items.begin()));
      if (more) more();
      Dialog().BOK.Click();
    });
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const MessageBoxSpec& box : ui_.boxes) captions.push_back(box.caption);
    return captions;
  }
  // Nothing of an install happened.
  void ExpectNothingInstalled() {
    EXPECT_EQ(Tree(kComList).size(), 2u);  // the list and the channel's record
    EXPECT_EQ(Tree(kLptList).size(), 1u);
    // One blank row means the remote services grid holds no service.
    EXPECT_EQ(Rows(), std::vector<std::string>{"||"});
    EXPECT_TRUE(tree_.cleared.empty());
    EXPECT_TRUE(applications_.starts.empty());
    // No driver request at all, not even a renumeration.
    EXPECT_TRUE(driver_end_.received().empty());
  }

  FakeTreeService serial_{SerialPortService()};
  FakeTreeService printer_{HcrpService()};
};

TEST_F(RemoteInstallTest, ASerialPortServiceBecomesComFiveWithItsRowTreeMarkApplicationAndTest) {
  // SkipTestConnection is off, so the test dialog runs after the port dialog and the hook cancels
  // it.
  ChoosePort("COM5");
  Page().Install().InstallFromTree(serial_);

  const std::string guid = "{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}";
  // The new record is key 4 of the COM list. Binary words are little-endian, so PSM 3 is 03 00,
  // the address is the record's bytes in reverse, and FRIENDLYNAME joins service name, device name
  // and port.
  const std::vector<RegKeyContents> expected = {
      {std::string(kComList) + "\\4",
       {
           {"Capabilities", Hex({0x14, 0, 0, 0})},
           {"ClassGUID", RegValue::Text(guid)},
           {"ConfigFlags", Hex({0, 0, 0, 0})},
           {"PORTNAME", RegValue::Text("COM5")},
           {"ClassOfDevice", Hex({0x04, 0x02, 0x5A})},
           {"UUID", Hex({0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80,
                         0x5F, 0x9B, 0x34, 0xFB})},
           {"BD_ADDR", Hex({0x00, 0x0A, 0x3A, 0x12, 0x34, 0x56})},
           {"PSM", Hex({0x03, 0x00})},
           {"PSM_Data", Hex({0, 0})},
           {"PSM_Control", Hex({0, 0})},
           {"PSM_Notification", Hex({0, 0})},
           {"SCN", Hex({0x02})},
           {"PSRMode", Hex({0x02})},
           {"PSPMode", Hex({0x01})},
           {"PSMode", Hex({0x00})},
           {"PType", Hex({0, 0})},
           {"Security", Hex({0, 0, 0, 0})},
           {"DontSendRPN", Hex({0})},
           {"MinConnectionDuration", Hex({0, 0, 0, 0})},
           {"AllowRoleSwitch", Hex({1})},
           {"FRIENDLYNAME", RegValue::Text("Serial Port auf Nokia 6310 an COM5")},
           {"DeviceDesc", RegValue::Text("Nokia 6310")},
           {"ServiceName", RegValue::Text("Serial Port")},
           {"ServiceDescription", RegValue::Text("Daten")},
           {"ProviderName", RegValue::Text("Nokia")},
           {"TimeStamp", RegValue::Text("14.12.2003 09:30:15")},
           {"LocalService", RegValue::Dword(0)},
       }}};
  EXPECT_EQ(Tree(std::string(kComList) + "\\4"), expected);
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|Nokia 6310"});
  EXPECT_EQ(serial_.port, "COM5");
  EXPECT_EQ(tree_.cleared, std::vector<std::string>{"COM5"});
  // The application is started on the new port with the service's UUID and marked remote.
  EXPECT_EQ(applications_.starts, (std::vector<RecordingApplications::Start>{
                                      {"COM5", UuidFrom16(0x1101), true}}));
  EXPECT_EQ(modal_runs_, (std::vector<std::string>{"FAskRemoteService", "FTestCon"}));
  // Renumeration follows the install; the cancelled test dialog adds one INFORM_OF_END and no
  // start.
  EXPECT_EQ(driver_end_.codes(), (std::vector<std::uint32_t>{RENUMERATE_PORTS, INFORM_OF_END}));
  EXPECT_EQ(tree_.repaints, 1);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(RemoteInstallTest, InstallingOnTheOwnServicesPortRemovesItsRow) {
  StringGrid own_grid{"SGOwnServices"};
  Button own_uninstall{"BDeinstall"};
  // Two own services on COM5 and COM6; taking COM5 for a remote service removes the own one.
  TOwnServices own(own_grid, own_uninstall, 1024, applications_);
  for (const char* port : {"COM5", "COM6"}) {
    TvCOMInfo record;
    record.UUID = UuidFrom16(0x1101);
    record.LocalService = true;
    record.ServiceName = "Modem";
    record.PORTNAME = port;
    own.AddOwnService(record);
  }
  own_services_ = &own;
  ChoosePort("COM5");
  Page().Install().InstallFromTree(serial_);
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|Nokia 6310"});
  // With COM5 gone, COM6 moves up to row 1 and the grid keeps the header plus one row.
  EXPECT_EQ(own.RowCount(), 2);
  EXPECT_EQ(own.FindRowOfPort("COM5"), -1);
  EXPECT_EQ(own.FindRowOfPort("COM6"), 1);
}

TEST_F(RemoteInstallTest, TheDialogOffersFreeComPortsAndKeepsTheSecurityChoice) {
  // With COM1 to COM3 taken by the system the offer starts at COM4, and its 27 entries run to
  // COM30.
  Page().Ports().SetSystemPorts("COM1,COM2,COM3");
  ChoosePort("COM4", [this] {
    EXPECT_FALSE(Dialog().PrinterMode);
    EXPECT_EQ(Dialog().CBCOM.Items().front(), "COM4");
    EXPECT_EQ(Dialog().CBCOM.Items().size(), 27u);
    // Encryption is unchecked and disabled until authentication is checked, which both checks and
    // enables it.
    EXPECT_FALSE(Dialog().CBEncryption.Enabled());
    EXPECT_TRUE(Dialog().CBNokiaWorkarounds.Visible());
    EXPECT_TRUE(Dialog().CBAllowRoleSwitch.Checked());
    Dialog().CBAuthentication.Toggle();
    EXPECT_TRUE(Dialog().CBEncryption.Checked());
    EXPECT_TRUE(Dialog().CBEncryption.Enabled());
    Dialog().CBNokiaWorkarounds.Toggle();
  });
  special_funcs_.SkipTestConnection = true;
  Page().Install().InstallFromTree(serial_);
  TvCOMInfo stored;
  ASSERT_TRUE(os_->GetInstallInfo("COM4", &stored));
  // Both boxes checked are stored as Security 3; the workaround option stores DontSendRPN 1 and a
  // 3000 ms minimum connection.
  EXPECT_EQ(stored.Security, 3u);
  EXPECT_EQ(stored.DontSendRPN, 1);
  EXPECT_EQ(stored.MinConnectionDuration, 3000u);
  EXPECT_EQ(modal_runs_, std::vector<std::string>{"FAskRemoteService"});

  // The next install starts with the same security and a fresh Nokia choice.
  PlayModal("FAskRemoteService", [this](Form&) {
    EXPECT_TRUE(Dialog().CBAuthentication.Checked());
    EXPECT_TRUE(Dialog().CBEncryption.Enabled());
    EXPECT_FALSE(Dialog().CBNokiaWorkarounds.Checked());
    // COM4 is now labelled as used by the first install.
    EXPECT_EQ(Dialog().CBCOM.Items()[0], "COM4 (fremd: Serial Port)");
  });
  FakeTreeService again{SerialPortService()};
  // This script never clicks OK, so the hook cancels the dialog and the service gets no port.
  Page().Install().InstallFromTree(again);
  EXPECT_EQ(again.port, "");
}

TEST_F(RemoteInstallTest, APrinterServiceIsOfferedLptPortsWithoutTheNokiaOption) {
  // Without role switch capability the role switch box is hidden.
  role_switch_capable_ = false;
  ChoosePort("LPT3", [this] {
    EXPECT_TRUE(Dialog().PrinterMode);
    EXPECT_EQ(Dialog().CBCOM.Items().front(), "LPT2");
    EXPECT_FALSE(Dialog().CBNokiaWorkarounds.Visible());
    EXPECT_FALSE(Dialog().CBAllowRoleSwitch.Visible());
  });
  special_funcs_.SkipTestConnection = true;
  Page().Install().InstallFromTree(printer_);
  TvCOMInfo stored;
  ASSERT_TRUE(os_->GetInstallInfo("LPT3", &stored));
  // HCRP keeps ID_PSM and the control PSM and stores SCN 0; PSM_Data is written little-endian,
  // 0x1001 as 01 10.
  EXPECT_EQ(stored.ID_PSM, 0x1007);
  EXPECT_EQ(stored.PSM_Control, 0x1003);
  EXPECT_EQ(stored.SCN, 0);
  EXPECT_EQ(Value(std::string(kLptList) + "\\2", "PSM_Data").data, (Bytes{0x01, 0x10}));
}

TEST_F(RemoteInstallTest, TheAutomaticLptPortTakesOnlyPrinterServicesWithoutADialog) {
  // AutoInstallOnPort skips the dialog and installs straight on the named port, and an LPT port
  // takes only printer services.
  special_funcs_.AutoInstallOnPort = "LPT1";
  Page().Install().InstallFromTree(serial_);
  EXPECT_EQ(Captions(), std::vector<std::string>{"SpecialFunctions::AutoInstallOnPort"});
  EXPECT_EQ(ui_.boxes[0].text,
            "This service cannot be installed on a LPT port as set in\nAutoInstallOnPort in "
            "registry-section SpecialFunctions.");
  ExpectNothingInstalled();

  ui_.boxes.clear();
  // Authentication is checked in the dialog, yet the automatic install stores Security 0, so the
  // dialog's choices do not reach it.
  Page().AskRemoteService().CBAuthentication.SetChecked(true);
  special_funcs_.SkipTestConnection = true;
  Page().Install().InstallFromTree(printer_);
  EXPECT_TRUE(modal_runs_.empty());
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(printer_.port, "LPT1");
  // LPT1's record lands under key 0 of the LPT list, as LPT3's lands under key 2.
  const std::string key = std::string(kLptList) + "\\0";
  EXPECT_EQ(Value(key, "Security").data, (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Value(key, "ID_PSM").data, (Bytes{0x07, 0x10}));
  EXPECT_EQ(Value(key, "PSM_Notification").data, (Bytes{0x05, 0x10}));
  EXPECT_EQ(Rows(), std::vector<std::string>{"LPT1|Hardcopy Cable Replacement|Drucker"});

  // The automatic port is overwritten without a question.
  FakeTreeService again{HcrpService()};
  Page().Install().InstallFromTree(again);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(again.port, "LPT1");
}

TEST_F(RemoteInstallTest, EachRefusalEndsWithItsBoxAndInstallsNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool printer;
    std::vector<std::string> captions;
  };
  // Each case sets one reason to refuse; the page persists across cases, and the loop resets the
  // two settings after each one.
  const Case cases[] = {
      {"HCRP without driver support", [this] { hcrp_supported_ = false; },
       true, {Ansi("Dienst nicht unterstützt")}},
      {"a port of another device",
       [this] {
         Page().Ports().SetSystemPorts("COM7");
         special_funcs_.AutoInstallOnPort = "COM7";
       },
       false, {"Port belegt"}},
      {"a cancelled dialog", [] {}, false, {}},
      {"an automatic port that is no port name",
       [this] { special_funcs_.AutoInstallOnPort = "COM5\\..\\LPT1"; },
       false, {Ansi("Ungültige Schnittstelle")}},
      {"the driver's own channel",
       [this] { special_funcs_.AutoInstallOnPort = "COM99"; },
       false, {Ansi("Ungültige Schnittstelle")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.boxes.clear();
    c.arrange();
    FakeTreeService service{c.printer ? HcrpService() : SerialPortService()};
    Page().Install().InstallFromTree(service);
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(service.port, "");
    ExpectNothingInstalled();
    hcrp_supported_ = true;
    special_funcs_.AutoInstallOnPort.clear();
  }
}

TEST_F(RemoteInstallTest, ThePortBelongingToAnotherDeviceIsRefusedBeforeAnyRecordIsWritten) {
  Page().Ports().SetSystemPorts("COM7");
  special_funcs_.AutoInstallOnPort = "COM7";
  Page().Install().InstallFromTree(serial_);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, Ansi("Dieser Port wird von einer anderen Anwendung benutzt. "
                                    "Wählen\nSie bitte einen anderen Port."));
  EXPECT_EQ(ui_.boxes[0].icon, MsgIcon::kInformation);
  // Key 6, numbered by COM7's index as COM5's record is under key 4, was never written.
  EXPECT_FALSE(KeyExists(std::string(kComList) + "\\6"));
}

TEST_F(RemoteInstallTest, AnsweringNoToTheOverwriteKeepsTheStoredRecord) {
  // An existing COM5 record; answering No to the port-taken question keeps it and sends nothing to
  // the driver.
  TvCOMInfo existing = SampleRecord("COM5");
  ASSERT_TRUE(os_->InstallService(existing, true));
  ChoosePort("COM5");
  ui_.Answer(MsgResult::kNo);
  Page().Install().InstallFromTree(serial_);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Port belegt"});
  EXPECT_EQ(ui_.boxes[0].default_button, 2);
  TvCOMInfo stored;
  ASSERT_TRUE(os_->GetInstallInfo("COM5", &stored));
  EXPECT_EQ(stored.BD_ADDR, existing.BD_ADDR);
  EXPECT_EQ(serial_.port, "");
  EXPECT_TRUE(driver_end_.received().empty());
}

TEST_F(RemoteInstallTest, AFailedRenumerationShowsItsBoxAndTheInstallStillCounts) {
  // Only the renumeration fails; the record, row and tree mark are still set.
  driver_end_.ReplyTo(RENUMERATE_PORTS, {kErrorGenFailure, {}});
  special_funcs_.SkipTestConnection = true;
  ChoosePort("COM5");
  Page().Install().InstallFromTree(serial_);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Fehler bei DeviceIoControl"});
  EXPECT_EQ(ui_.boxes[0].text, Ansi("Fehler bei DeviceIoControl (für RENUMERATE_PORTS) setzen"));
  EXPECT_EQ(serial_.port, "COM5");
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|Nokia 6310"});
}

TEST_F(RemoteInstallTest, ANamelessDeviceIsStoredUnderItsAddressText) {
  serial_.description.device_name.clear();
  special_funcs_.SkipTestConnection = true;
  ChoosePort("COM5");
  Page().Install().InstallFromTree(serial_);
  // Without a device name the address text is used: the record's bytes reversed and joined with
  // dashes, 00-0A-3A-12-34-56.
  EXPECT_EQ(Value(std::string(kComList) + "\\4", "DeviceDesc").AsText(), "00-0A-3A-12-34-56");
  EXPECT_EQ(Rows(), std::vector<std::string>{"COM5|Serial Port|00-0A-3A-12-34-56"});
}

TEST_F(RemoteInstallTest, WithEveryPortTakenTheDialogCannotBeConfirmed) {
  std::string all;
  // With COM2 to COM30 taken the offer is empty, so COM1 is not offered either.
  for (int n = 2; n <= 30; ++n) all += "COM" + std::to_string(n) + ",";
  Page().Ports().SetSystemPorts(all);
  PlayModal("FAskRemoteService", [this](Form&) {
    EXPECT_TRUE(Dialog().CBCOM.Items().empty());
    EXPECT_FALSE(Dialog().BOK.Enabled());
    // A click on the disabled OK does nothing, and the hook then cancels the dialog.
    Dialog().BOK.Click();
  });
  Page().Install().InstallFromTree(serial_);
  ExpectNothingInstalled();
}

TEST_F(RemoteInstallTest, UninstallingFromTheTreeAsksNothingButRefusesAnOpenPort) {
  special_funcs_.SkipTestConnection = true;
  ChoosePort("COM5");
  Page().Install().InstallFromTree(serial_);
  ASSERT_EQ(serial_.port, "COM5");

  open_ports_.open.insert("COM5");
  // An open port refuses the uninstall with a box and keeps the tree mark.
  Page().Install().UninstallFromTree(serial_);
  EXPECT_EQ(Captions(), std::vector<std::string>{Ansi("Port geöffnet")});
  EXPECT_EQ(serial_.port, "COM5");

  open_ports_.open.clear();
  ui_.boxes.clear();
  const Milliseconds start = loop_.Now();
  // The uninstall asks nothing, takes 1000 ms of loop time, leaves the spooler running and
  // renumerates the ports again.
  Page().Install().UninstallFromTree(serial_);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(serial_.port, "");
  EXPECT_FALSE(KeyExists(std::string(kComList) + "\\4"));
  EXPECT_EQ(Rows(), std::vector<std::string>{"||"});
  EXPECT_EQ(loop_.Now() - start, Milliseconds(1000));
  EXPECT_EQ(Spooler(), ServiceState::kRunning);
  EXPECT_EQ(driver_end_.codes(),
            (std::vector<std::uint32_t>{RENUMERATE_PORTS, RENUMERATE_PORTS}));
}

}  // namespace
}  // namespace vornik
