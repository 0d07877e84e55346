/*
 * Drives the own-service dialog through its controls. BeginModal resets the form, fills the port
 * box from the offer callback and proposes the description of the selected type. The description
 * follows the type until the user types one, and is cut to fifty characters. OK builds the record,
 * with the fake clock giving the time stamp.
 */
#include "ownservices/ask_own_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/fake_local_clock.h"

namespace vornik {
namespace {

class AskOwnServiceTest : public ::testing::Test {
 protected:
  std::vector<std::string> offer_{"COM2", "COM5", "COM6 (lokal: Serial Port)"};
  FakeLocalClock clock_{{2026, 12, 15, 7, 5, 9}};
  TFAskOwnService dialog_{[this] { return offer_; }, clock_};
};

TEST_F(AskOwnServiceTest, ShowOffersThePortsAndProposesTheSerialPortDescription) {
  // Changes made before BeginModal must be undone by it.
  dialog_.RGUUID.SetItemIndex(1);
  dialog_.EDescription.SetTextByUser("alt");
  dialog_.BeginModal();
  EXPECT_EQ(dialog_.Caption(), "Eigener Dienst");
  EXPECT_EQ(dialog_.CBCOM.Items(), offer_);
  EXPECT_EQ(dialog_.CBCOM.Text(), "COM2");
  EXPECT_EQ(dialog_.RGUUID.ItemIndex(), 0);
  EXPECT_EQ(dialog_.EDescription.Text(), "Serial Port");
  EXPECT_TRUE(dialog_.DescriptionFollowsType());
  EXPECT_TRUE(dialog_.BOK.Enabled());
}

TEST_F(AskOwnServiceTest, TypeChoosesTheDescriptionUntilTheUserTypesOne) {
  dialog_.BeginModal();
  dialog_.RGUUID.SelectByUser(1);
  EXPECT_EQ(dialog_.EDescription.Text(), "LAN Access Using PPP");
  dialog_.EDescription.SetTextByUser("Mein Modem");
  for (int type : {0, 1, 0}) {
    dialog_.RGUUID.SelectByUser(type);
    EXPECT_EQ(dialog_.EDescription.Text(), "Mein Modem") << "type " << type;
  }
  EXPECT_FALSE(dialog_.DescriptionFollowsType());
}

TEST_F(AskOwnServiceTest, DescriptionTakesAtMostFiftyCharacters) {
  dialog_.BeginModal();
  dialog_.EDescription.SetTextByUser(std::string(60, 'x'));
  EXPECT_EQ(dialog_.EDescription.Text(), std::string(50, 'x'));
}

TEST_F(AskOwnServiceTest, NoPortToOfferLeavesNothingToConfirm) {
  offer_.clear();
  dialog_.BeginModal();
  EXPECT_FALSE(dialog_.BOK.Enabled());
}

TEST_F(AskOwnServiceTest, OkOnComFiveWithAnEmptyDescriptionBuildsTheOwnRecord) {
  dialog_.BeginModal();
  // Index 1 is COM5. The empty description becomes the type's service name, which is also written
  // back into the field; the SCN is 4 here and 5 for COM6 below.
  dialog_.CBCOM.SelectByUser(1);
  dialog_.EDescription.SetTextByUser("");
  dialog_.BOK.Click();
  EXPECT_EQ(dialog_.ModalResult(), 1);

  TvCOMInfo expected;
  expected.UUID = UuidFrom16(0x1101);
  expected.BD_ADDR = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  expected.PSM = 3;
  expected.SCN = 4;
  expected.LocalService = true;
  expected.DeviceDesc = "Local Bluetooth Card";
  expected.ProviderName = "Internally made";
  expected.ServiceDescription = "COM for acting as a server";
  expected.ServiceName = "Slave COM Port";
  expected.TimeStamp = "15.12.2026 07:05:09";
  expected.PORTNAME = "COM5";
  EXPECT_EQ(dialog_.Record(), expected);
  EXPECT_EQ(dialog_.EDescription.Text(), "Slave COM Port");
}

TEST_F(AskOwnServiceTest, LanAccessOnAnOfferedOwnPortTakesThePortName) {
  dialog_.BeginModal();
  // Item 2 has a suffix after the port name, and ChosenPort and PORTNAME keep only "COM6".
  dialog_.CBCOM.SelectByUser(2);
  dialog_.RGUUID.SelectByUser(1);
  dialog_.EDescription.SetTextByUser(Ansi("Einwahl für Müller"));
  dialog_.BOK.Click();
  EXPECT_EQ(dialog_.ChosenPort(), "COM6");
  EXPECT_EQ(dialog_.Record().PORTNAME, "COM6");
  EXPECT_EQ(dialog_.Record().SCN, 5);
  EXPECT_EQ(dialog_.Record().UUID, UuidFrom16(0x1102));
  EXPECT_EQ(dialog_.Record().ServiceName, Ansi("Einwahl für Müller"));
}

}  // namespace
}  // namespace vornik
