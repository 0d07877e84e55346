// The rules that both Windows families share, run on each.
#include "osspecific/port_record_store.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"
#include "osspecific/nt_port_record_store.h"
#include "osspecific/win9x_port_record_store.h"
#include "platform/codepage.h"
#include "platform/param_name.h"

namespace vornik {
namespace {

// This is the box expected when a list key cannot be read or a value has the wrong kind or length.
const MessageBoxSpec kRegistryErrorBox = {"Fehler bei Zugriff auf Registry", "Registry Fehler",
                                          MsgButtons::kOk, MsgIcon::kInformation, 1};

class PortRecordStoreTest : public OsLayerTest, public ::testing::WithParamInterface<Family> {
 protected:
  // Each family gets its driver keys and its own store. For NT, the flag is true only for Windows
  // 2000.
  void SetUp() override {
    InstallDriverKeys(registry_, GetParam());
    if (GetParam() == Family::kWin9x) {
      store_ = std::make_unique<Win9xPortRecordStore>(registry_, ui_);
    } else {
      store_ = std::make_unique<NtPortRecordStore>(registry_, ui_,
                                                   GetParam() == Family::kWindows2000);
    }
  }

  // The key of the port's record, found past the code under test.
  std::string KeyOf(std::string_view port) {
    // For NT, the path is computed from the list and the port number minus one; for example, COM5
    // gives ...\COMM\4. The name is dereferenced unchecked, since it is only called with valid
    // ports.
    if (GetParam() != Family::kWin9x) {
      const PortName name = *ParsePortName(port);
      const char* list = name.kind() == PortKind::kCom ? "COMM" : "LPT";
      return "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\" + std::string(list) + "\\" +
             std::to_string(name.number() - 1);
    }
    // For 9x, the COM enum is searched for a subkey whose PORTNAME matches the port. An empty path
    // means there is no such record.
    for (const RegKeyContents& key : Tree("Enum\\BLUETOOTH\\COM")) {
      for (const RegEntry& entry : key.values) {
        if (entry.name == "PORTNAME" && entry.value.AsText() == port) return key.path;
      }
    }
    return {};
  }

  std::vector<std::string> ListedPorts() {
    std::vector<std::string> ports;
    for (const TvCOMInfo& record : store_->GetAllInstallInfo()) ports.push_back(record.PORTNAME);
    return ports;
  }

  TvCOMInfo Read(std::string_view port) {
    TvCOMInfo record;
    // A missing record fails the test, and a default record is returned.
    EXPECT_TRUE(store_->GetInstallInfo(port, &record)) << port;
    return record;
  }

  // Passing true overwrites an existing record without asking.
  void Install(TvCOMInfo record) { ASSERT_TRUE(store_->InstallService(record, true)); }

  std::unique_ptr<PortRecordStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Families, PortRecordStoreTest,
                         ::testing::Values(Family::kNt4, Family::kWindows2000, Family::kWin9x),
                         [](const auto& info) {
                           switch (info.param) {
                             case Family::kNt4:
                               return "Nt4";
                             case Family::kWindows2000:
                               return "Windows2000";
                             case Family::kWin9x:
                               break;
                           }
                           return "Win9x";
                         });

TEST_P(PortRecordStoreTest, InstalledRecordsReadBackIdentical) {
  TvCOMInfo server = SampleRecord("COM3");
  server.BD_ADDR.fill(0xFF);
  server.LocalService = true;
  server.ServiceName = "Slave COM Port";
  TvCOMInfo printer = SampleRecord("LPT2");
  printer.ID_PSM = 0;
  printer.ServiceName = "abc";
  // Each record is copied because InstallService can change its argument, as the empty-name test
  // shows. COM128 is accepted, while COM129 is refused further down.
  for (TvCOMInfo record : {SampleRecord("COM5"), server, printer, SampleRecord("COM128")}) {
    ASSERT_TRUE(store_->InstallService(record, false));
    EXPECT_EQ(Read(record.PORTNAME), record);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_P(PortRecordStoreTest, ListingGivesEveryRecordButTheChannelInRegistryOrder) {
  for (const char* port : {"COM5", "LPT2", "COM3", "COM12"}) Install(SampleRecord(port));
  // NT key names compare as text, so COM12's key 11 sorts before 2 and 4.
  const std::vector<std::string> expected =
      GetParam() == Family::kWin9x
          ? std::vector<std::string>{"COM5", "LPT2", "COM3", "COM12"}  // by instance number
          : std::vector<std::string>{"COM12", "COM3", "COM5", "LPT2"};  // keys 11, 2, 4; then LPT
  EXPECT_EQ(ListedPorts(), expected);
  for (const TvCOMInfo& record : store_->GetAllInstallInfo()) {
    // Every listed record carries the ServiceName it was installed with.
    EXPECT_EQ(record.ServiceName, "Serial Port");
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_P(PortRecordStoreTest, AnEmptyDeviceNameBecomesTheAddressText) {
  TvCOMInfo record = SampleRecord("COM5");
  record.DeviceDesc.clear();
  ASSERT_TRUE(store_->InstallService(record, false));
  // The store fills the address text into the caller's record as well as the stored one.
  // FRIENDLYNAME is composed from the service name, that text and the port.
  EXPECT_EQ(record.DeviceDesc, "AB-CD-EF-12-34-56");
  EXPECT_EQ(Read("COM5").DeviceDesc, "AB-CD-EF-12-34-56");
  EXPECT_EQ(Value(KeyOf("COM5"), "FRIENDLYNAME").AsText(), "Serial Port auf AB-CD-EF-12-34-56 an COM5");
}

TEST_P(PortRecordStoreTest, AnExistingRecordIsOverwrittenOnlyWhenTheUserAgrees) {
  Install(SampleRecord("COM5"));
  // When overwrite is false and a record already exists, this yes/no question comes up. No keeps
  // the old record, and Yes replaces it.
  const MessageBoxSpec question = {
      Ansi("Die von Ihnen ausgewählte Schnittstelle ist bereits\nbelegt. Wollen Sie den "
           "vorhandenen Eintrag überschreiben?"),
      "Port belegt", MsgButtons::kYesNo, MsgIcon::kQuestion, 2};
  TvCOMInfo changed = SampleRecord("COM5");
  changed.ServiceName = "Dial-up Networking";

  ui_.Answer(MsgResult::kNo);
  EXPECT_FALSE(store_->InstallService(changed, false));
  EXPECT_EQ(Read("COM5").ServiceName, "Serial Port");

  ui_.Answer(MsgResult::kYes);
  EXPECT_TRUE(store_->InstallService(changed, false));
  EXPECT_EQ(Read("COM5").ServiceName, "Dial-up Networking");
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0], question);
  EXPECT_EQ(ui_.boxes[1], question);

  changed.ServiceName = "Fax";
  EXPECT_TRUE(store_->InstallService(changed, true));
  EXPECT_EQ(Read("COM5").ServiceName, "Fax");
  // With overwrite true, no further question is shown, and the port still has only one record.
  EXPECT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ListedPorts(), std::vector<std::string>{"COM5"});
}

TEST_P(PortRecordStoreTest, RewritingWithIdPsmZeroLeavesNoIdPsm) {
  Install(SampleRecord("COM5"));
  // A zero ID_PSM removes the value, both on a rewriting install and on an update.
  ASSERT_TRUE(HasValue(KeyOf("COM5"), "ID_PSM"));
  TvCOMInfo record = SampleRecord("COM5");
  record.ID_PSM = 0;
  Install(record);
  EXPECT_FALSE(HasValue(KeyOf("COM5"), "ID_PSM"));
  record.ID_PSM = 0x1009;
  ASSERT_TRUE(store_->UpdateInstallInfo("COM5", record));
  EXPECT_EQ(Read("COM5").ID_PSM, 0x1009);
  record.ID_PSM = 0;
  ASSERT_TRUE(store_->UpdateInstallInfo("COM5", record));
  EXPECT_FALSE(HasValue(KeyOf("COM5"), "ID_PSM"));
}

TEST_P(PortRecordStoreTest, UpdateRewritesOnlyAnExistingRecord) {
  Install(SampleRecord("COM5"));
  TvCOMInfo record = Read("COM5");
  record.Security = 0;
  record.PORTNAME = "stale";
  // Update writes the caller's fields but refreshes PORTNAME from the key.
  ASSERT_TRUE(store_->UpdateInstallInfo("COM5", record));
  EXPECT_EQ(record.PORTNAME, "COM5");  // read back from the key
  EXPECT_EQ(Read("COM5").Security, 0u);

  const auto before = Tree("");
  TvCOMInfo missing = SampleRecord("COM6");
  // Updating or reading a record that does not exist fails and changes nothing.
  EXPECT_FALSE(store_->UpdateInstallInfo("COM6", missing));
  TvCOMInfo unread;
  EXPECT_FALSE(store_->GetInstallInfo("COM6", &unread));
  EXPECT_EQ(Tree(""), before);
}

TEST_P(PortRecordStoreTest, DeInstallRemovesTheRecordAndLeavesTheOthers) {
  Install(SampleRecord("COM5"));
  Install(SampleRecord("LPT2"));
  const std::string key = KeyOf("COM5");
  store_->DeInstallService("COM5");
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(ListedPorts(), std::vector<std::string>{"LPT2"});

  const auto before = Tree("");
  // Deinstalling a port that was already removed, or never installed, changes nothing and shows no
  // box.
  store_->DeInstallService("COM5");
  store_->DeInstallService("LPT7");
  EXPECT_EQ(Tree(""), before);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_P(PortRecordStoreTest, NamesThatAreNoPortNamesAndTheChannelAreRefused) {
  Install(SampleRecord("COM5"));
  const auto before = Tree("");
  // The names are malformed in turn: empty, missing or zero number, leading zero, lower case,
  // trailing space, beyond COM128, path-like, another device name or a negative number. COM99 is
  // listed too, which the test's name counts as the channel.
  for (const char* name : {"", "COM", "COM0", "COM05", "com5", "COM5 ", "COM129", "COM99",
                           "LPT1\\..\\..", "..\\COM5", "AUX", "COM-1"}) {
    ui_.boxes.clear();
    TvCOMInfo record = SampleRecord(name);
    EXPECT_FALSE(store_->InstallService(record, true)) << name;
    // Only InstallService shows the box, and its text quotes the refused name. Get, Update and
    // DeInstall fail silently.
    ASSERT_EQ(ui_.boxes.size(), 1u) << name;
    EXPECT_EQ(ui_.boxes[0].caption, Ansi("Ungültige Schnittstelle"));
    EXPECT_NE(ui_.boxes[0].text.find("\"" + std::string(name) + "\""), std::string::npos);
    TvCOMInfo read;
    EXPECT_FALSE(store_->GetInstallInfo(name, &read)) << name;
    EXPECT_FALSE(store_->UpdateInstallInfo(name, record)) << name;
    store_->DeInstallService(name);
    EXPECT_EQ(ui_.boxes.size(), 1u) << name;
  }
  EXPECT_EQ(Tree(""), before);
}

TEST_P(PortRecordStoreTest, AListKeyThatCannotBeReadShowsTheRegistryBox) {
  // The deleted key is the list that COM5 belongs to in each family.
  DeleteTree(GetParam() == Family::kWin9x ? "Enum\\BLUETOOTH\\COM"
                                          : "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM");
  const auto before = Tree("");

  TvCOMInfo record = SampleRecord("COM5");
  EXPECT_FALSE(store_->InstallService(record, true));
  TvCOMInfo read;
  EXPECT_FALSE(store_->GetInstallInfo("COM5", &read));
  EXPECT_FALSE(store_->UpdateInstallInfo("COM5", record));
  EXPECT_TRUE(store_->GetAllInstallInfo().empty());

  // Each of the four calls shows the registry box once, and nothing is written.
  EXPECT_EQ(ui_.boxes, std::vector<MessageBoxSpec>(4, kRegistryErrorBox));
  EXPECT_EQ(Tree(""), before);
}

TEST_P(PortRecordStoreTest, ABadValueOutsideTheGroupsEndsTheListingWithWhatCameBefore) {
  for (const char* port : {"COM3", "COM5", "COM7"}) Install(SampleRecord(port));
  const struct {
    const char* name;
    RegValue value;
  } bad_values[] = {
      {"PSM", RegValue::Text("3")},
      {"PSM", RegValue::Binary(std::vector<std::uint8_t>{1, 2, 3})},
      {"DeviceDesc", RegValue::Dword(1)},
  };
  // A wrong kind or length makes the listing stop at COM5, so only COM3 is kept and one box is
  // shown. Reading COM5 directly then fails without another box.
  for (const auto& bad : bad_values) {
    ui_.boxes.clear();
    Set(KeyOf("COM5"), bad.name, bad.value);
    EXPECT_EQ(ListedPorts(), std::vector<std::string>{"COM3"}) << bad.name;
    EXPECT_EQ(ui_.boxes, std::vector<MessageBoxSpec>{kRegistryErrorBox});
    TvCOMInfo read;
    EXPECT_FALSE(store_->GetInstallInfo("COM5", &read));
    EXPECT_EQ(ui_.boxes.size(), 1u);
    // Installing again restores COM5 for the next bad value.
    Install(SampleRecord("COM5"));
  }
}

TEST_P(PortRecordStoreTest, ABadValueInsideAGroupSkipsTheRestOfTheGroupOnly) {
  for (const char* port : {"COM3", "COM5", "COM7"}) Install(SampleRecord(port));
  // A bad PSM_Control zeroes it and ID_PSM but keeps PSM_Data before it. A bad
  // MinConnectionDuration zeroes only that value, and no box is shown.
  Set(KeyOf("COM5"), "PSM_Control", RegValue::Dword(1));
  Set(KeyOf("COM5"), "MinConnectionDuration", RegValue::Binary(std::vector<std::uint8_t>(5, 1)));
  const std::vector<TvCOMInfo> records = store_->GetAllInstallInfo();
  ASSERT_EQ(records.size(), 3u);
  // COM5 comes second in every family: on NT its key 4 sorts between 2 and 6, and on 9x it is the
  // second instance installed.
  const TvCOMInfo& com5 = records[1];
  EXPECT_EQ(com5.PORTNAME, "COM5");
  EXPECT_EQ(com5.PSM_Data, 0x1001);
  EXPECT_EQ(com5.PSM_Control, 0);
  EXPECT_EQ(com5.ID_PSM, 0);
  EXPECT_EQ(com5.DontSendRPN, 1);
  EXPECT_EQ(com5.MinConnectionDuration, 0u);
  EXPECT_EQ(com5.AllowRoleSwitch, 1);
  EXPECT_EQ(com5.TimeStamp, "14.12.2003 09:30:15");
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
}  // namespace vornik
