/*
 * Checks PairingKeys on each of the two security roots. Names and link keys sit under root\<local
 * address text>\<remote address text>, and a remote counts as paired only while it has a LinkKey.
 * Deleting a pairing keeps the stored name. The fixture writes LinkKeys itself and builds paths
 * with its own address formatter, so the key layout is checked apart from PairingKeys' own code.
 */
#include "osspecific/pairing_keys.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"
#include "platform/param_name.h"

namespace vornik {
namespace {

// Each address lists its bytes low byte first, as BD_ADDR holds them.
constexpr BD_ADDR kLocal = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
constexpr BD_ADDR kPhone = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};
constexpr BD_ADDR kLaptop = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

class PairingKeysTest : public OsLayerTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string PairPath(const BD_ADDR& remote) {
    // The local part is fixed as the text of kLocal, so every helper path belongs to that adapter.
    return std::string(GetParam()) + "\\06-05-04-03-02-01\\" + AddressTextOf(remote);
  }
  // Prints the bytes from last to first as uppercase hex pairs joined by hyphens; for example,
  // kPhone gives "AB-CD-EF-12-34-56". The 17 characters plus the terminator fit into text[18].
  static std::string AddressTextOf(const BD_ADDR& a) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[5], a[4], a[3], a[2], a[1],
                  a[0]);
    return text;
  }
  void Pair(const BD_ADDR& remote) {
    // Any 16-byte LinkKey value is enough to mark the remote as paired.
    Set(PairPath(remote), "LinkKey", RegValue::Binary(std::vector<std::uint8_t>(16, 0x42)));
  }

  // Built over the fixture's registry and ui, with the suite parameter as its root path.
  PairingKeys keys_{registry_, ui_, GetParam()};
};

INSTANTIATE_TEST_SUITE_P(SecurityKeys, PairingKeysTest,
                         ::testing::Values("\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Security",
                                           "\\Enum\\BLUETOOTH\\Security"),
                         [](const auto& info) { return testing::ParamName(info.param); });

TEST_P(PairingKeysTest, ANamedButUnpairedDeviceIsNotListed) {
  keys_.StoreDeviceName(kLocal, kPhone, "Nokia 6310");
  EXPECT_EQ(Value(PairPath(kPhone), "DeviceName").AsText(), "Nokia 6310");
  // The name alone creates the remote's key, but no pairing is listed.
  EXPECT_TRUE(keys_.ListPairings(kLocal).empty());
}

TEST_P(PairingKeysTest, PairedDevicesAreListedInRegistryOrderWithTheirNames) {
  Pair(kPhone);
  Pair(kLaptop);
  keys_.StoreDeviceName(kLocal, kPhone, "Nokia 6310");
  // The laptop's key is listed first even though the phone was paired first. It has no stored
  // name, so its name is empty.
  EXPECT_EQ(keys_.ListPairings(kLocal),
            (std::vector<Pairing>{{"66-55-44-33-22-11", ""}, {"AB-CD-EF-12-34-56", "Nokia 6310"}}));
  // With kPhone as the local adapter, no subkeys exist, so the list is empty.
  EXPECT_TRUE(keys_.ListPairings(kPhone).empty());  // another adapter has no pairings
}

TEST_P(PairingKeysTest, DeletedPairingDisappearsAndComesBackUnderTheStoredName) {
  Pair(kPhone);
  keys_.StoreDeviceName(kLocal, kPhone, "Nokia 6310");
  EXPECT_TRUE(keys_.DeletePairing(kLocal, "AB-CD-EF-12-34-56"));
  EXPECT_TRUE(keys_.ListPairings(kLocal).empty());
  EXPECT_EQ(Value(PairPath(kPhone), "DeviceName").AsText(), "Nokia 6310");
  // The second delete fails because the LinkKey is already gone.
  EXPECT_FALSE(keys_.DeletePairing(kLocal, "AB-CD-EF-12-34-56"));  // no LinkKey any more
  // Pairing again lists the device under the name that survived the delete.
  Pair(kPhone);
  EXPECT_EQ(keys_.ListPairings(kLocal),
            (std::vector<Pairing>{{"AB-CD-EF-12-34-56", "Nokia 6310"}}));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_P(PairingKeysTest, AnEmptyNameIsNotStored) {
  keys_.StoreDeviceName(kLocal, kPhone, "");
  EXPECT_FALSE(KeyExists(PairPath(kPhone)));
}

TEST_P(PairingKeysTest, DeleteTakesOnlyAnAddressTextOfAnExistingKey) {
  Pair(kPhone);
  const auto before = Tree("");
  // The texts cover a well-formed address with no key, an empty text, a short address and names
  // with path separators. Each must fail and leave the whole registry unchanged.
  for (const char* text : {"11-22-33-44-55-66", "", "AB-CD-EF-12-34", "..\\..\\x",
                           "AB-CD-EF-12-34-56\\x"}) {
    EXPECT_FALSE(keys_.DeletePairing(kLocal, text)) << text;
  }
  EXPECT_EQ(Tree(""), before);
}

TEST_P(PairingKeysTest, OddSubkeysAreListedAsTheyAreAndBadNamesReadEmpty) {
  Pair(kPhone);
  // A DeviceName stored as a DWORD reads back as an empty name.
  Set(PairPath(kPhone), "DeviceName", RegValue::Dword(5));
  // A subkey whose name is not an address still lists under its raw name, as long as it has a
  // LinkKey of any kind.
  Set(std::string(GetParam()) + "\\06-05-04-03-02-01\\not an address", "LinkKey",
      RegValue::Text("x"));
  EXPECT_EQ(keys_.ListPairings(kLocal),
            (std::vector<Pairing>{{"AB-CD-EF-12-34-56", ""}, {"not an address", ""}}));
}

}  // namespace
}  // namespace vornik
