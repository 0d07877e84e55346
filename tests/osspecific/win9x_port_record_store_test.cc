// Where Windows 9x keeps the port records, with their driver class keys.
#include "osspecific/win9x_port_record_store.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"

namespace vornik {
namespace {

// Key under which each port record is a numbered subkey such as "0001".
constexpr const char* kList = "Enum\\BLUETOOTH\\COM";
// Key whose numbered subkeys are the class keys; a record's Driver value names one as
// "BLUETOOTHHV\" followed by its number.
constexpr const char* kClass = "System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV";

// Puts one backslash between a key path and a subkey name.
std::string Join(const char* a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

// Every value a class key must hold, in order. Only two of them vary: the subclass byte is 0 for
// the LPT record and 1 for a COM record, and DriverDesc is the record's DeviceDesc.
std::vector<RegEntry> ClassValues(std::uint8_t sub_class, std::string_view driver_desc) {
  return {
      {"PortSubClass", RegValue::Binary(std::vector<std::uint8_t>{sub_class})},
      {"DevLoader", RegValue::Text("*vcomm")},
      {"PortDriver", RegValue::Text("kolvo.vxd")},
      {"EnumPropPages", RegValue::Text("serialui.dll,EnumPropPages")},
      {"DCB", RegValue::Binary(std::vector<std::uint8_t>{
                  0x1C, 0x00, 0x00, 0x00, 0x00, 0xC2, 0x01, 0x00, 0x15, 0x20, 0x00, 0x00, 0x00,
                  0x00, 0x0A, 0x00, 0x0A, 0x00, 0x08, 0x00, 0x00, 0x11, 0x13, 0x00, 0x00, 0x00})},
      {"ProviderName", RegValue::Text("Teglar")},
      {"DriverDate", RegValue::Text(" 9-25-2000")},
      {"DriverDesc", RegValue::Text(driver_desc)},
      {"MatchingDeviceId", RegValue::Text("BLUETOOTH\\COM")},
  };
}

class Win9xPortRecordStoreTest : public OsLayerTest {
 protected:
  // Class key 0000 exists after this, since every first created class key is 0001 and the
  // uninstall test finds 0000 still there.
  void SetUp() override { InstallDriverKeys(registry_, Family::kWin9x); }

  std::vector<std::string> ListedPorts() {
    std::vector<std::string> ports;
    for (const TvCOMInfo& record : store_.GetAllInstallInfo()) ports.push_back(record.PORTNAME);
    return ports;
  }
  // Writes with overwriting allowed and fails the test if the store refuses.
  void Install(TvCOMInfo record) { ASSERT_TRUE(store_.InstallService(record, true)); }

  Win9xPortRecordStore store_{registry_, ui_};
};

TEST_F(Win9xPortRecordStoreTest, CreationMakesTheRecordAndItsClassKey) {
  TvCOMInfo lpt = SampleRecord("LPT2");
  // LPT2 is created first and takes list key 0001 and class key 0001, so COM5 gets 0002 of both.
  ASSERT_TRUE(store_.InstallService(lpt, false));
  TvCOMInfo com = SampleRecord("COM5");
  com.DeviceDesc = "Nokia 6310";
  ASSERT_TRUE(store_.InstallService(com, false));

  const std::vector<RegKeyContents> lpt_class = {{Join(kClass, "0001"), ClassValues(0, "J\xF6rgs Telefon")}};
  EXPECT_EQ(Tree(Join(kClass, "0001")), lpt_class);
  const std::vector<RegKeyContents> com_class = {{Join(kClass, "0002"), ClassValues(1, "Nokia 6310")}};
  EXPECT_EQ(Tree(Join(kClass, "0002")), com_class);

  const std::vector<RegKeyContents> record = Tree(Join(kList, "0002"));
  ASSERT_EQ(record.size(), 1u);
  // Only the first eight values are compared in full; the ninth must be BD_ADDR, where the common
  // values begin.
  const std::vector<RegEntry> first_values(record[0].values.begin(), record[0].values.begin() + 8);
  const std::vector<RegEntry> expected = {
      {"Capabilities", RegValue::Binary(std::vector<std::uint8_t>{0x14, 0, 0, 0})},
      {"Class", RegValue::Text("Ports")},
      {"Mfg", RegValue::Text("Halvec")},
      {"ClassGUID", RegValue::Text("{4d36e978-e325-11ce-bfc1-08002be10318}")},
      {"ConfigFlags", RegValue::Binary(std::vector<std::uint8_t>{0, 0, 0, 0})},
      {"Driver", RegValue::Text("BLUETOOTHHV\\0002")},
      {"ClassOfDevice", RegValue::Binary(std::vector<std::uint8_t>{0x04, 0x02, 0x5A})},
      {"PORTNAME", RegValue::Text("COM5")},
  };
  EXPECT_EQ(first_values, expected);
  EXPECT_EQ(record[0].values[8].name, "BD_ADDR");
}

TEST_F(Win9xPortRecordStoreTest, NewKeysTakeTheFirstFreeNumbers) {
  // List key 0002 and class key 0001 are taken beforehand. COM5 therefore gets list key 0001 but
  // class key 0002, because the two numbers are picked independently and only the Driver value
  // ties them. COM6 then gets 0003 of both.
  Set(Join(kList, "0002"), "PORTNAME", RegValue::Text("COM8"));
  Set(Join(kClass, "0001"), "DriverDesc", RegValue::Text("taken"));
  Install(SampleRecord("COM5"));
  EXPECT_EQ(Value(Join(kList, "0001"), "PORTNAME").AsText(), "COM5");
  EXPECT_EQ(Value(Join(kList, "0001"), "Driver").AsText(), "BLUETOOTHHV\\0002");
  Install(SampleRecord("COM6"));
  EXPECT_EQ(Value(Join(kList, "0003"), "Driver").AsText(), "BLUETOOTHHV\\0003");
}

TEST_F(Win9xPortRecordStoreTest, OnlyTheExactChannelNameIsLeftOutOfTheList) {
  Install(SampleRecord("COM5"));
  // The check is case sensitive: "com99" is listed, while "COM99" is left out.
  Set(Join(kList, "0005"), "PORTNAME", RegValue::Text("com99"));
  Set(Join(kList, "0006"), "PORTNAME", RegValue::Text("COM99"));
  EXPECT_EQ(ListedPorts(), (std::vector<std::string>{"COM5", "com99"}));
}

TEST_F(Win9xPortRecordStoreTest, SubkeysWithTooLongPathsAreNoRecords) {
  // "\Enum\BLUETOOTH\COM\" and the name: 62 characters are a record, 63 are not.
  const std::string fits(42, 'A');
  const std::string too_long(43, 'B');
  Set(Join(kList, fits), "PORTNAME", RegValue::Text("COM5"));
  Set(Join(kList, too_long), "PORTNAME", RegValue::Text("COM6"));
  Set(Join(kList, too_long), "PSM", RegValue::Text("bad"));
  EXPECT_EQ(ListedPorts(), std::vector<std::string>{"COM5"});
  TvCOMInfo read;
  EXPECT_TRUE(store_.GetInstallInfo("COM5", &read));
  EXPECT_FALSE(store_.GetInstallInfo("COM6", &read));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Win9xPortRecordStoreTest, OverwritingMakesTheClassKeyAgainWithTheNewDeviceName) {
  Install(SampleRecord("COM5"));
  // A value the store never writes shows whether overwriting rebuilds the class key instead of
  // updating it.
  Set(Join(kClass, "0001"), "Stray", RegValue::Text("left by someone"));
  TvCOMInfo record = SampleRecord("COM5");
  record.DeviceDesc = "Nokia 6310";
  Install(record);
  const std::vector<RegKeyContents> expected = {{Join(kClass, "0001"), ClassValues(1, "Nokia 6310")}};
  EXPECT_EQ(Tree(Join(kClass, "0001")), expected);
  EXPECT_EQ(ListedPorts(), std::vector<std::string>{"COM5"});
}

TEST_F(Win9xPortRecordStoreTest, DeInstallDeletesTheClassKeyAndTheRecord) {
  Install(SampleRecord("COM5"));
  Install(SampleRecord("COM6"));
  // Only COM5's list and class keys go; COM6's keys and class key 0000 stay.
  store_.DeInstallService("COM5");
  EXPECT_FALSE(KeyExists(Join(kList, "0001")));
  EXPECT_FALSE(KeyExists(Join(kClass, "0001")));
  EXPECT_TRUE(KeyExists(Join(kList, "0002")));
  EXPECT_TRUE(KeyExists(Join(kClass, "0002")));
  EXPECT_TRUE(KeyExists(Join(kClass, "0000")));
}

TEST_F(Win9xPortRecordStoreTest, ADriverValueThatNamesNoClassKeyOfOursStopsDeleteAndOverwrite) {
  Install(SampleRecord("COM5"));
  Set("System\\CurrentControlSet\\Services\\Class\\OTHER\\0001", "Keep", RegValue::Text("me"));
  // Each Driver value either names another class, a number not written with four digits, a path
  // below or above a class key, or the class name in other case. It may also not be text, or be
  // missing. In each case, uninstall and overwrite must both leave the registry as it was.
  const std::optional<RegValue> drivers[] = {
      RegValue::Text("OTHER\\0001"),        RegValue::Text("BLUETOOTHHV\\1"),
      RegValue::Text("BLUETOOTHHV\\0001\\x"), RegValue::Text("BLUETOOTHHV\\.."),
      RegValue::Text("bluetoothhv\\0001"),  RegValue::Dword(1),
      std::nullopt,
  };
  for (const std::optional<RegValue>& driver : drivers) {
    if (driver) {
      Set(Join(kList, "0001"), "Driver", *driver);
    } else {
      // Removes the Driver value altogether for the missing case.
      RegKey key;
      ASSERT_EQ(key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, Join(kList, "0001"),
                         RegAccess::kAllAccess),
                kErrorSuccess);
      ASSERT_EQ(key.DeleteValue("Driver"), kErrorSuccess);
    }
    // Snapshot of the whole registry. Since nothing may change, the next Driver value goes into
    // the same untouched record.
    const auto before = Tree("");
    store_.DeInstallService("COM5");
    TvCOMInfo record = SampleRecord("COM5");
    record.ServiceName = "Fax";
    EXPECT_FALSE(store_.InstallService(record, true));
    EXPECT_EQ(Tree(""), before);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
}  // namespace vornik
