/*
 * Tests the page that lists the adapter's pairings from the registry and deletes their link keys.
 * The fixture writes remote keys under kNtSecurityKey, below the adapter's address text. It then
 * starts the program, feeds it the adapter's address through an event from the fake adapter and
 * switches to the page. Rows reads the grid back as name and address pairs. A remote key becomes a
 * row when it is named by a full address and holds a LinkKey, and deleting one removes that value
 * after a yes-or-no box.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osspecific/driver_registry_keys.h"
#include "platform/codepage.h"
#include "security_fixture.h"

namespace vornik {
namespace {

using testing::Bytes;
using testing::SecurityTest;

// The adapter's address in HCI order and as the driver names its key.
const BD_ADDR kLocal = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
// The text reverses kLocal's bytes, since the key name puts the highest byte first.
constexpr std::string_view kLocalText = "11-22-33-44-55-66";

// Reports the local adapter's address to the program as the driver does.
Bytes AddressEvent() {
  // The last six bytes are kLocal in the same order, which is what StartOnPage waits to see as
  // LocalAddress.
  return {0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
}

class PairedDevicesPageTest : public SecurityTest {
 protected:
  // A remote key below the adapter's (or `local`'s), with a link key and/or a name.
  void StoreRemote(std::string_view remote, bool link_key, std::string_view name = {},
                   std::string_view local = kLocalText) {
    RegKey key;
    const std::string path = std::string(kNtSecurityKey) + "\\" + std::string(local) + "\\" +
                             std::string(remote);
    ASSERT_EQ(key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, path), kErrorSuccess);
    if (link_key) {
      // Sixteen filler bytes: the tests only ask whether LinkKey exists, never what it holds.
      const Bytes key_bytes(16, 0xA5);
      ASSERT_EQ(key.WriteBinary("LinkKey", key_bytes), kErrorSuccess);
    }
    if (!name.empty()) {
      ASSERT_EQ(key.WriteString("DeviceName", name), kErrorSuccess);
    }
  }
  // True only if the remote key below kLocalText can be opened and still has a LinkKey value. The
  // key itself can outlive the pairing.
  bool HasLinkKey(std::string_view remote) {
    RegKey key;
    const std::string path = std::string(kNtSecurityKey) + "\\" + std::string(kLocalText) + "\\" +
                             std::string(remote);
    return key.Open(registry, RegRoot::HKEY_LOCAL_MACHINE, path) == kErrorSuccess &&
           key.HasValue("LinkKey");
  }
  // Starts, learns the adapter's address and shows the page.
  void StartOnPage() {
    Start();
    ASSERT_TRUE(adapter.Send(C99OC_HCI_EVENT, AddressEvent()));
    // The address must arrive first, because before that the page reads pairings under the
    // all-zero adapter key, as StartUpListsThePairingsOfTheAdapterKnownThen shows.
    ASSERT_TRUE(loop.RunUntil([&] { return form->LocalAddress() == kLocal; }));
    form->Show();
    // Selecting the page as a user would is what makes it read the registry again.
    form->PageControl1.SelectPageByUser(form->PageControl1.IndexOf(Page().TSPairedDevices));
  }
  PairedDevicesPage& Page() { return security->PairedDevices(); }
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    // Row 0 is the header, so pairings start at row 1 and an empty list still yields two rows.
    for (int row = 0; row < Page().SGPairedDevices.RowCount(); ++row) {
      rows.push_back({Page().SGPairedDevices.Cell(0, row), Page().SGPairedDevices.Cell(1, row)});
    }
    return rows;
  }
  using Rows_t = std::vector<std::vector<std::string>>;
};

TEST_F(PairedDevicesPageTest, PageSitsAtItsPlaceWithItsHelpLine) {
  StartOnPage();
  EXPECT_EQ(form->PageControl1.IndexOf(Page().TSPairedDevices), 4);
  EXPECT_EQ(Page().TSPairedDevices.Caption(), Ansi("Gekoppelte Geräte"));
  EXPECT_EQ(form->LTabSheetHelp.Caption(), Ansi("Hier können Sie Koppelungen löschen"));
  EXPECT_EQ(Page().BDelete.Caption(), Ansi("Löschen"));
  EXPECT_EQ(Page().SGPairedDevices.ColWidth(0), 128);
  EXPECT_EQ(Page().SGPairedDevices.ColWidth(1), 480);
}

TEST_F(PairedDevicesPageTest, WithoutPairingsOneEmptyRowAndNoDeletion) {
  StoreRemote("AA-BB-CC-DD-EE-FF", /*link_key=*/false, "Nur ein Name");
  StartOnPage();
  // With no link key anywhere, the grid keeps one blank row under the header rather than none.
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"}, {"", ""}}));
  EXPECT_FALSE(Page().BDelete.Enabled());
}

TEST_F(PairedDevicesPageTest, ListsTheDevicesWithALinkKeyInRegistryOrder) {
  StoreRemote("00-0A-3A-12-34-56", true, "Telefon");
  StoreRemote("AA-BB-CC-DD-EE-FF", false, "Nur ein Name");
  StoreRemote("0F-00-00-00-00-01", true);
  StartOnPage();
  // Rows follow the order in which the keys were written, and a pairing without DeviceName shows
  // an empty name.
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"},
                            {"Telefon", "00-0A-3A-12-34-56"},
                            {"", "0F-00-00-00-00-01"}}));
  EXPECT_TRUE(Page().BDelete.Enabled());
}

TEST_F(PairedDevicesPageTest, AKeyNotNamedByAnAddressIsNoPairing) {
  // A key with five pairs and a key with non-hex digits are skipped, even though both hold a link
  // key.
  StoreRemote("00-0A-3A-12-34-5", true, "Abgeschnitten");
  StoreRemote("GG-0A-3A-12-34-56", true, "Kaputt");
  StoreRemote("00-0A-3A-12-34-56", true, "Telefon");
  StartOnPage();
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"}, {"Telefon", "00-0A-3A-12-34-56"}}));
}

TEST_F(PairedDevicesPageTest, StartUpListsThePairingsOfTheAdapterKnownThen) {
  // The adapter's address is not known yet at the end of the start-up: it is still all zero.
  StoreRemote("00-0A-3A-12-34-56", true, "Telefon");
  StoreRemote("0F-00-00-00-00-01", true, "Drucker", "00-00-00-00-00-00");
  Start();
  // The Telefon pairing under kLocalText is missing because the first reading happens before any
  // address event is sent.
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"}, {"Drucker", "0F-00-00-00-00-01"}}));
  EXPECT_TRUE(Page().BDelete.Enabled());
}

TEST_F(PairedDevicesPageTest, DeletingAsksThenRemovesOnlyTheLinkKey) {
  StoreRemote("00-0A-3A-12-34-56", true, "Telefon");
  StartOnPage();
  ui.Answer(MsgResult::kNo);
  Page().BDelete.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  // The box quotes the name followed by one space.
  EXPECT_EQ(ui.boxes[0].text, Ansi("Wollen Sie die Kopplung für \"Telefon \" wirklich löschen?"));
  EXPECT_EQ(ui.boxes[0].caption, Ansi("Kopplung löschen"));
  EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(ui.boxes[0].icon, MsgIcon::kQuestion);
  EXPECT_TRUE(HasLinkKey("00-0A-3A-12-34-56"));

  ui.Answer(MsgResult::kYes);
  Page().BDelete.Click();
  // Yes removes only the LinkKey value; the remote key and its DeviceName stay, as read back
  // below.
  EXPECT_FALSE(HasLinkKey("00-0A-3A-12-34-56"));
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"}, {"", ""}}));
  EXPECT_FALSE(Page().BDelete.Enabled()) << "the last pairing is gone";
  RegKey kept;
  std::string name;
  ASSERT_EQ(kept.Open(registry, RegRoot::HKEY_LOCAL_MACHINE,
                      std::string(kNtSecurityKey) + "\\" + std::string(kLocalText) +
                          "\\00-0A-3A-12-34-56"),
            kErrorSuccess);
  EXPECT_EQ(kept.ReadString("DeviceName", &name), kErrorSuccess);
  EXPECT_EQ(name, "Telefon");
}

TEST_F(PairedDevicesPageTest, APairingWithoutNameIsConfirmedWithItsAddress) {
  StoreRemote("00-0A-3A-12-34-56", true, "Telefon");
  StoreRemote("0F-00-00-00-00-01", true);
  StartOnPage();
  // Row 2 is the second pairing, the one without a name, since row 0 is the header.
  ASSERT_TRUE(Page().SGPairedDevices.SelectCellByUser(0, 2));
  ui.Answer(MsgResult::kYes);
  Page().BDelete.Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  // Without a DeviceName, the box quotes the address text instead.
  EXPECT_EQ(ui.boxes[0].text,
            Ansi("Wollen Sie die Kopplung für \"0F-00-00-00-00-01 \" wirklich löschen?"));
  EXPECT_TRUE(HasLinkKey("00-0A-3A-12-34-56"));
  EXPECT_FALSE(HasLinkKey("0F-00-00-00-00-01"));
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"}, {"Telefon", "00-0A-3A-12-34-56"}}));
  EXPECT_TRUE(Page().BDelete.Enabled());
}

TEST_F(PairedDevicesPageTest, ShowingThePageAgainReadsTheListAgain) {
  StartOnPage();
  EXPECT_FALSE(Page().BDelete.Enabled());
  StoreRemote("00-0A-3A-12-34-56", true, "Telefon");
  // Switching to another page and back is enough to pick up the pairing written after the first
  // showing.
  form->PageControl1.SelectPageByUser(form->PageControl1.IndexOf(form->TSInfo));
  form->PageControl1.SelectPageByUser(form->PageControl1.IndexOf(Page().TSPairedDevices));
  EXPECT_EQ(Rows(), (Rows_t{{"Name", "Bluetooth Adresse"}, {"Telefon", "00-0A-3A-12-34-56"}}));
  EXPECT_TRUE(Page().BDelete.Enabled());
}

}  // namespace
}  // namespace vornik
