/*
 * Tests that RegistryLinkKeys tells a stored link key apart from one never stored or since
 * deleted, and reports an unreadable registry as unknown rather than as absent. Each test works on
 * a fresh temporary root whose registry stores text as UTF-8, with the NT flag set and kLocal as
 * the local address.
 */
#include "driver/registry_link_keys.h"

#include <gtest/gtest.h>


#include "platform/hive_holder.h"
#include "platform/temp_root.h"

namespace vornik::driver {
namespace {

constexpr BD_ADDR kLocal = {0x27, 0x4E, 0x0F, 0xDC, 0x1B, 0x00};
constexpr BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
constexpr BD_ADDR kPrinter = {0x8C, 0x11, 0x4A, 0xE0, 0x20, 0x00};

class RegistryLinkKeysTest : public ::testing::Test {
 protected:
  TempRoot root_;
  Registry registry_{root_.path(), RegText::kUtf8};
  // Declared after registry_ so that registry_ is already built when keys_ takes it.
  RegistryLinkKeys keys_{registry_, true, kLocal};
};

TEST_F(RegistryLinkKeysTest, TellsAKeyStoredFromOneNeverStoredOrDeleted) {
  keys_.StoreLinkKey(kPhone, LinkKey{1, 2, 3}, "Handy");
  EXPECT_EQ(keys_.LinkKeyPresence(kPhone), KeyPresence::kPresent);
  EXPECT_EQ(keys_.LinkKeyPresence(kPrinter), KeyPresence::kAbsent);
  // The program deletes the pairing's value; the key itself may stay.
  RegKey key;
  ASSERT_EQ(key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, keys_.KeyPath(kPhone), RegAccess::kAllAccess),
            kErrorSuccess);
  // Only the value is removed and the key stays, so presence has to be judged by the LinkKey value
  // rather than by the key.
  ASSERT_EQ(key.DeleteValue("LinkKey"), kErrorSuccess);
  EXPECT_EQ(keys_.LinkKeyPresence(kPhone), KeyPresence::kAbsent);
}

TEST_F(RegistryLinkKeysTest, ARegistryThatCannotBeReadKnowsOfNoDeletion) {
  keys_.StoreLinkKey(kPhone, LinkKey{1, 2, 3}, "Handy");
  // Another process holds the hive past the driver's brief wait.
  HiveHolder holder(root_.path() / "registry" / "HKLM.db");
  ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE"));
  Registry busy(root_.path(), RegText::kUtf8, RegWait::kBrief);
  RegistryLinkKeys keys(busy, true, kLocal);
  // Both the stored and the never-stored address give kUnknown, never kAbsent, while the hive is
  // held.
  EXPECT_EQ(keys.LinkKeyPresence(kPhone), KeyPresence::kUnknown);
  EXPECT_EQ(keys.LinkKeyPresence(kPrinter), KeyPresence::kUnknown);
  ASSERT_TRUE(holder.Exec("COMMIT"));
  // The same object reads again after the lock is released, so the earlier failure was not kept.
  EXPECT_EQ(keys.LinkKeyPresence(kPhone), KeyPresence::kPresent);
}

}  // namespace
}  // namespace vornik::driver
