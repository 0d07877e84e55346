// Where Windows NT 4 and 2000 keep the port records, and what their creation adds.
#include "osspecific/nt_port_record_store.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"
#include "platform/read_only_user.h"

namespace vornik {
namespace {

// InstallDriverKeys already puts COM99's record at subkey 98 of the COM list and creates the LPT
// list empty.
constexpr const char* kComList = "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM";
constexpr const char* kLptList = "System\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT";
// "System" as the driver's installation first wrote it; later keys below it keep that case.
constexpr const char* kEnumCom = "System\\CurrentControlSet\\Enum\\BLUETOOTH\\COM";
// Its subkeys are named by the instance counter as four digits, the same number that ends each
// enumerator entry's Driver value.
constexpr const char* kPortClass =
    "System\\CurrentControlSet\\Control\\Class\\{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}";
// Value names here are port names, with or without a trailing colon.
constexpr const char* kPorts = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

// Joins a key path and a subkey name with the registry separator.
std::string Join(const char* a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

class NtPortRecordStoreTest : public OsLayerTest {
 protected:
  // Every test starts from the Windows 2000 layout, with a NextInstance counter of 3 under
  // KolvoFDO. The store's third constructor argument decides whether enumerator and class entries
  // are written.
  void SetUp() override { InstallDriverKeys(registry_, Family::kWindows2000); }

  // Port names in the order GetAllInstallInfo returns the records.
  std::vector<std::string> ListedPorts(NtPortRecordStore& store) {
    std::vector<std::string> ports;
    for (const TvCOMInfo& record : store.GetAllInstallInfo()) ports.push_back(record.PORTNAME);
    return ports;
  }
};

TEST_F(NtPortRecordStoreTest, EachPortHasTheKeyOfItsNumberMinusOneInItsList) {
  NtPortRecordStore store(registry_, ui_, false);
  // Installing out of order still puts each record at its number, and LPT128 shows that key
  // numbers go beyond a single digit.
  for (const char* port : {"COM5", "LPT2", "COM1", "LPT128"}) {
    TvCOMInfo record = SampleRecord(port);
    ASSERT_TRUE(store.InstallService(record, false));
  }
  EXPECT_EQ(Value(Join(kComList, "4"), "PORTNAME").AsText(), "COM5");
  EXPECT_EQ(Value(Join(kComList, "0"), "PORTNAME").AsText(), "COM1");
  EXPECT_EQ(Value(Join(kLptList, "1"), "PORTNAME").AsText(), "LPT2");
  EXPECT_EQ(Value(Join(kLptList, "127"), "PORTNAME").AsText(), "LPT128");
  EXPECT_FALSE(KeyExists(kEnumCom));  // Windows NT 4 has no enumerator entries
}

TEST_F(NtPortRecordStoreTest, Windows2000AddsTheEnumeratorAndClassEntries) {
  NtPortRecordStore store(registry_, ui_, true);
  TvCOMInfo record = SampleRecord("LPT2");
  ASSERT_TRUE(store.InstallService(record, false));

  // LPT2 gets the enumerator key HVRFCOMM129 and the UINumber 130, while COM5 gets HVRFCOMM4 and
  // 5. So the key number is the port number minus one, plus 128 for LPT, and UINumber is one more.
  // Driver is the class GUID and the counter 3 written as 0003.
  const std::string guid = "{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}";
  const std::vector<RegKeyContents> expected = {
      {Join(kEnumCom, "HVRFCOMM129"),
       {
           {"Capabilities", RegValue::Dword(224)},
           {"Class", RegValue::Text("kolvoports")},
           {"ClassGUID", RegValue::Text(guid)},
           {"ConfigFlags", RegValue::Dword(0)},
           {"DeviceDesc", RegValue::Text("Bluetooth LPT2")},
           {"Driver", RegValue::Text(guid + "\\0003")},
           {"HardwareID", RegValue::Text("BluetoothRFCOMM")},
           {"LocationInformation", RegValue::Text("Bluetooth PCMCIA Card")},
           {"Mfg", RegValue::Text("(Standard system devices)")},
           {"PORTNAME", RegValue::Text("LPT2")},
           {"Service", RegValue::Text("KolvoFDO")},
           {"UINumber", RegValue::Dword(130)},
       }},
  };
  // Two keys: the COM enumerator key itself and the one port subkey, since Tree includes the key
  // it starts from.
  EXPECT_EQ(Tree(kEnumCom).size(), 2u);
  EXPECT_EQ(Tree(Join(kEnumCom, "HVRFCOMM129")), expected);
  const std::vector<RegKeyContents> class_key = {
      {Join(kPortClass, "0003"),
       {
           {"DriverDesc", RegValue::Text("Bluetooth-RFCOMM")},
           {"DriverVersion", RegValue::Text("1.16.13")},
           {"InfPath", RegValue::Text("kolvorfc.inf")},
           {"InfSection", RegValue::Text("vCOMM")},
           {"MatchingDeviceId", RegValue::Text("bluetoothrfcomm")},
           {"ProviderName", RegValue::Text("BLUETOOTHHV")},
       }},
  };
  // The class subkey takes its name from the same counter value that ends the Driver value.
  EXPECT_EQ(Tree(Join(kPortClass, "0003")), class_key);

  TvCOMInfo com = SampleRecord("COM5");
  ASSERT_TRUE(store.InstallService(com, false));
  EXPECT_EQ(Value(Join(kEnumCom, "HVRFCOMM4"), "DeviceDesc").AsText(), "Bluetooth COM5");
  EXPECT_EQ(Value(Join(kEnumCom, "HVRFCOMM4"), "UINumber").AsDword(), 5u);
  // The instance counter is the driver's: it is read, never changed.
  EXPECT_EQ(Value("SYSTEM\\CurrentControlSet\\Services\\KolvoFDO\\Enum", "NextInstance").AsDword(),
            3u);
}

TEST_F(NtPortRecordStoreTest, TheEnumeratorEntryFollowsWhicheverInstanceCounterExists) {
  // With KolvoFDO's counter gone there is no counter at all, because InstallDriverKeys sets none
  // under Kolvo.
  DeleteTree("SYSTEM\\CurrentControlSet\\Services\\KolvoFDO");
  NtPortRecordStore store(registry_, ui_, true);
  TvCOMInfo record = SampleRecord("COM5");
  ASSERT_TRUE(store.InstallService(record, false));
  EXPECT_FALSE(KeyExists(kEnumCom));  // no counter: no entry, the record is stored all the same

  // When KolvoFDO has no counter, the one under Kolvo is used: 12 gives the Driver suffix 0012 and
  // the class subkey 0012, and COM6 gets HVRFCOMM5.
  Set("SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Enum", "NextInstance", RegValue::Dword(12));
  TvCOMInfo second = SampleRecord("COM6");
  ASSERT_TRUE(store.InstallService(second, false));
  EXPECT_EQ(Value(Join(kEnumCom, "HVRFCOMM5"), "Driver").AsText(),
            "{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}\\0012");
  EXPECT_TRUE(KeyExists(Join(kPortClass, "0012")));
}

TEST_F(NtPortRecordStoreTest, SubkeysThatAreNoNumbersArePassedOver) {
  NtPortRecordStore store(registry_, ui_, false);
  TvCOMInfo record = SampleRecord("COM7");
  ASSERT_TRUE(store.InstallService(record, false));
  // "abc", "4x" and "-4" do not parse as numbers and are skipped; "004" parses as 4 and lists
  // COM5.
  Set(Join(kComList, "abc"), "PSM", RegValue::Text("not a record"));
  Set(Join(kComList, "4x"), "PORTNAME", RegValue::Text("COM5"));
  Set(Join(kComList, "-4"), "PORTNAME", RegValue::Text("COM5"));
  Set(Join(kComList, "004"), "PORTNAME", RegValue::Text("COM5"));  // read as the number 4
  Set(Join(kLptList, "98"), "PORTNAME", RegValue::Text("LPT99"));

  // Neither COM99 at COM subkey 98 nor LPT99 at LPT subkey 98 appears, so subkey 98 is left out of
  // both lists.
  EXPECT_EQ(ListedPorts(store), (std::vector<std::string>{"COM5", "COM7"}));
  TvCOMInfo read;
  EXPECT_TRUE(store.GetInstallInfo("COM5", &read));
  EXPECT_TRUE(store.GetInstallInfo("LPT99", &read));  // key 98 is passed over in lists only
  // Subkeys that fail to parse are skipped silently, without a message box.
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(NtPortRecordStoreTest, ListingCreatesAMissingLptList) {
  DeleteTree(kLptList);
  NtPortRecordStore store(registry_, ui_, false);
  TvCOMInfo record = SampleRecord("COM5");
  ASSERT_TRUE(store.InstallService(record, false));
  // The missing LPT list neither fails the listing nor brings a box; the store creates the list
  // again.
  EXPECT_EQ(ListedPorts(store), std::vector<std::string>{"COM5"});
  EXPECT_TRUE(KeyExists(kLptList));
  EXPECT_TRUE(ui_.boxes.empty());
}

// A user without administrator rights reads the records without the registry box, whether or
// not the LPT list exists.
TEST_F(NtPortRecordStoreTest, AUserWhoMayOnlyReadTheMachineKeysGetsTheList) {
  // The inner block ends, and so destroys the writing store, before the read-only run starts.
  for (const bool lpt_list : {true, false}) {
    SCOPED_TRACE(lpt_list ? "with the LPT list" : "without the LPT list");
    {
      NtPortRecordStore store(registry_, ui_, false);
      for (const char* port : {"COM5", "LPT2"}) {
        TvCOMInfo record = SampleRecord(port);
        ASSERT_TRUE(store.InstallService(record, true));
      }
      if (!lpt_list) DeleteTree(kLptList);
    }
    // As the skip message and the failure text show, the result is 0 on success, 1 or 2 for the
    // two failures, and -1 when the other user cannot reach the root.
    const int result = RunAsReadOnlyUser(root_.path(), [&] {
      // A separate Registry and FakeUiServices are built inside the run, so nothing from the
      // writing side is shared with it.
      Registry registry(root_.path());
      FakeUiServices ui;
      NtPortRecordStore store(registry, ui, false);
      const std::vector<std::string> expected =
          lpt_list ? std::vector<std::string>{"COM5", "LPT2"} : std::vector<std::string>{"COM5"};
      if (ListedPorts(store) != expected) return 1;
      return ui.boxes.empty() ? 0 : 2;
    });
    if (result == -1) GTEST_SKIP() << "no other user can reach " << root_.path();
    EXPECT_EQ(result, 0) << "1: wrong ports listed, 2: a box was shown";
  }
}

TEST_F(NtPortRecordStoreTest, DeInstallAlsoDeletesThePortsTwoSystemEntries) {
  NtPortRecordStore store(registry_, ui_, true);
  TvCOMInfo record = SampleRecord("COM5");
  ASSERT_TRUE(store.InstallService(record, false));
  // COM5 and COM5: are removed from Ports, while COM6: and COM55 stay, so the match is on the port
  // name exactly, with or without one colon.
  for (const char* name : {"COM5", "COM5:", "COM6:", "COM55"}) {
    Set(kPorts, name, RegValue::Text("9600,n,8,1"));
  }
  store.DeInstallService("COM5");
  // The record's own list key, COM5 minus one, is deleted.
  EXPECT_FALSE(KeyExists(Join(kComList, "4")));
  EXPECT_FALSE(HasValue(kPorts, "COM5"));
  EXPECT_FALSE(HasValue(kPorts, "COM5:"));
  EXPECT_TRUE(HasValue(kPorts, "COM6:"));
  EXPECT_TRUE(HasValue(kPorts, "COM55"));
  EXPECT_TRUE(KeyExists(Join(kEnumCom, "HVRFCOMM4")));  // the Windows 2000 entry stays
}

}  // namespace
}  // namespace vornik
