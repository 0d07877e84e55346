/*
 * Checks which decimal texts ParseInteger accepts, and that SettingsStore reads and writes
 * integers, bools and strings as text values under a registry key per section, falling back to the
 * caller's default. The fixture builds the registry on a fresh temporary root, so each test starts
 * from an empty store.
 */
#include "shell/settings_store.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/temp_root.h"

namespace vornik {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The members are constructed in declaration order, so root_ exists before registry_ takes its
  // path, and registry_ exists before store_ takes it.
  SettingsStoreTest() : registry_(root_.path()), store_(registry_) {}

  TempRoot root_;
  Registry registry_;
  SettingsStore store_;
};

TEST(ParseIntegerTest, AcceptsDecimalIntegersOnly) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // The table allows one optional sign and leading spaces but no trailing space; 2147483647 is
  // accepted while 2147483648 is rejected, and hex, decimals and a doubled sign all fail.
  const Case cases[] = {
      {"408", true, 408},         {"-3", true, -3},     {"+7", true, 7},
      {"  12", true, 12},         {"0", true, 0},       {"2147483647", true, 2147483647},
      {"abc", false, 0},          {"", false, 0},       {"12 ", false, 0},
      {"2147483648", false, 0},   {"1.5", false, 0},    {"+-1", false, 0},
      {"0x10", false, 0},         {"-", false, 0},      {"   ", false, 0},
  };
  for (const auto& c : cases) {
    int value = 0;
    EXPECT_EQ(ParseInteger(c.text, &value), c.ok) << c.text;
    // On failure the output value is not checked at all.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(SettingsStoreTest, MissingOrInvalidValuesGiveTheDefault) {
  EXPECT_EQ(store_.ReadInteger("MainWin", "WinWidth", 408), 408);
  // A stored text that is not a number gives the default 408, just as a missing value does.
  ASSERT_TRUE(store_.WriteString("MainWin", "WinWidth", "abc"));
  EXPECT_EQ(store_.ReadInteger("MainWin", "WinWidth", 408), 408);
  EXPECT_TRUE(store_.ReadBool("MainWin", "DummDoedelMode", true));
  EXPECT_EQ(store_.ReadString("SpecialFunctions", "AutoInstallOnPort", ""), "");
}

TEST_F(SettingsStoreTest, ValuesAreStoredAsTextInTheirSection) {
  ASSERT_TRUE(store_.WriteInteger("MainWin", "WinTop", -12));
  ASSERT_TRUE(store_.WriteBool("MainWin", "DummDoedelMode", false));
  ASSERT_TRUE(store_.WriteString("", "Version", "1.0 Build 0"));
  ASSERT_TRUE(store_.WriteString("SpecialFunctions", "SkipTestConnection", "1"));

  RegKey key;
  // The integer -12 lands as the text "-12" and the bool false as "0".
  ASSERT_EQ(key.Open(registry_, RegRoot::HKEY_CURRENT_USER, "Software\\Teglar\\Vornik\\MainWin"), kErrorSuccess);
  RegValue value;
  ASSERT_EQ(key.ReadValue("WinTop", &value), kErrorSuccess);
  EXPECT_EQ(value, RegValue::Text("-12"));
  ASSERT_EQ(key.ReadValue("DummDoedelMode", &value), kErrorSuccess);
  EXPECT_EQ(value, RegValue::Text("0"));

  // The lower-case section and name find the value written in mixed case, so lookups ignore case.
  EXPECT_EQ(store_.ReadInteger("mainwin", "wintop", 0), -12);
  EXPECT_FALSE(store_.ReadBool("MainWin", "DummDoedelMode", true));
  EXPECT_EQ(store_.ReadString("", "Version", ""), "1.0 Build 0");
  // The string "1", written as plain text, reads back as true.
  EXPECT_TRUE(store_.ReadBool("SpecialFunctions", "SkipTestConnection", false));
}

}  // namespace
}  // namespace vornik
