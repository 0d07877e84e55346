/*
 * Checks that DriverSettings reads and writes its driver values in the fake registry: a text
 * service URL under one key, and two one-byte master-role flags and a three-byte class-of-device
 * value under another. Each test starts from the empty root that OsLayerTest provides, so a key
 * exists only once the test creates it. Missing or malformed values give an empty, false or
 * unchanged result rather than an error.
 */
#include "osspecific/driver_settings.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"

namespace vornik {
namespace {

constexpr const char* kKey = "System\\CurrentControlSet\\Services\\Kolvo";
constexpr const char* kUrlKey = "System\\CurrentControlSet\\Services\\Vornik";

using Bytes = std::vector<std::uint8_t>;

class DriverSettingsTest : public OsLayerTest {
 protected:
  // Built from the base fixture's registry_, which is constructed before any member of this class;
  // master role and class of device live under kKey, the service URL under kUrlKey.
  DriverSettings settings_{registry_, kKey, kUrlKey};
};

TEST_F(DriverSettingsTest, ServiceUrlIsTheTextValueOrEmpty) {
  // A missing key, an empty key and a value of DWORD kind all read as an empty string; only a text
  // value comes back.
  EXPECT_EQ(settings_.GetServiceURL(), "");
  CreateKey(kUrlKey);
  EXPECT_EQ(settings_.GetServiceURL(), "");
  Set(kUrlKey, "ServiceURL", RegValue::Dword(1));
  EXPECT_EQ(settings_.GetServiceURL(), "");
  Set(kUrlKey, "ServiceURL", RegValue::Text("http://www.teglar.de/service"));
  EXPECT_EQ(settings_.GetServiceURL(), "http://www.teglar.de/service");
}

TEST_F(DriverSettingsTest, MasterRoleIsTwoOneByteFlags) {
  settings_.SetMasterRole(true, false);  // the key does not exist: nothing happens
  EXPECT_FALSE(KeyExists(kKey));
  CreateKey(kKey);
  // Once the key exists, each flag is written as a one-byte binary value, 1 for true and 0 for
  // false.
  settings_.SetMasterRole(true, false);
  EXPECT_EQ(Value(kKey, "TryBeingMaster"), RegValue::Binary(Bytes{1}));
  EXPECT_EQ(Value(kKey, "ForceBeingMaster"), RegValue::Binary(Bytes{0}));
}

TEST_F(DriverSettingsTest, MasterRoleReadsMissingAsFalseAndABadValueAsBothFalse) {
  const struct {
    std::optional<RegValue> try_value;
    std::optional<RegValue> force_value;
    bool try_master;
    bool force_master;
  } cases[] = {
      {RegValue::Binary(Bytes{1}), RegValue::Binary(Bytes{1}), true, true},
      {RegValue::Binary(Bytes{1}), std::nullopt, true, false},
      {std::nullopt, RegValue::Binary(Bytes{7}), false, true},
      {RegValue::Binary(Bytes{1}), RegValue::Binary(Bytes{1, 0}), false, false},
      {RegValue::Dword(1), RegValue::Binary(Bytes{1}), false, false},
      {RegValue::Binary(Bytes{}), RegValue::Binary(Bytes{1}), false, false},
  };
  // A missing value makes only its own flag false, and any nonzero byte such as 7 reads as true.
  // One malformed value, two bytes long, DWORD or empty, makes both flags false even when the
  // other value is a valid 1.
  for (const auto& c : cases) {
    // The key is rebuilt empty, so no value from the previous case is left over.
    DeleteTree(kKey);
    CreateKey(kKey);
    if (c.try_value) Set(kKey, "TryBeingMaster", *c.try_value);
    if (c.force_value) Set(kKey, "ForceBeingMaster", *c.force_value);
    // Each output starts as the opposite of what is expected, which proves that GetMasterRole
    // wrote it.
    bool try_master = !c.try_master;
    bool force_master = !c.force_master;
    settings_.GetMasterRole(&try_master, &force_master);
    EXPECT_EQ(try_master, c.try_master);
    EXPECT_EQ(force_master, c.force_master);
  }
  DeleteTree(kKey);
  bool try_master = true;
  bool force_master = true;
  settings_.GetMasterRole(&try_master, &force_master);  // no key: outputs unchanged
  EXPECT_TRUE(try_master);
  EXPECT_TRUE(force_master);
}

TEST_F(DriverSettingsTest, ClassOfDeviceIsAThreeByteValue) {
  CreateKey(kKey);
  // CoD is stored as exactly the three given bytes, in the given order.
  settings_.SetCoD({0x0C, 0x01, 0x02});
  EXPECT_EQ(Value(kKey, "CoD"), RegValue::Binary(Bytes{0x0C, 0x01, 0x02}));
  std::array<std::uint8_t, 3> cod{};
  settings_.GetCoD(&cod);
  EXPECT_EQ(cod, (std::array<std::uint8_t, 3>{0x0C, 0x01, 0x02}));

  // A two-byte value and a DWORD both leave the output untouched, unlike GetMasterRole, which
  // clears both flags on a bad value.
  for (const RegValue& bad : {RegValue::Binary(Bytes{1, 2}), RegValue::Dword(5)}) {
    Set(kKey, "CoD", bad);
    std::array<std::uint8_t, 3> unchanged = {9, 9, 9};
    settings_.GetCoD(&unchanged);
    EXPECT_EQ(unchanged, (std::array<std::uint8_t, 3>{9, 9, 9}));
  }
}

}  // namespace
}  // namespace vornik
