/*
 * Tests TPortList, which holds the system's port list minus the ports the program owns, and
 * BuildPortOffer, which lists the ports a user may pick and labels those already used by own
 * ("lokal") or remote ("fremd") services. The system list is split at every comma and ends at a
 * NUL, and an own port removes only the first system entry it matches.
 */
#include "ports/port_list.h"

#include <gtest/gtest.h>

#include "ports/remote_services.h"
#include "ports/services.h"
#include "ui/button.h"
#include "ui/string_grid.h"

namespace vornik {
namespace {

TEST(PortListTest, OwnPortsLeaveTheSystemList) {
  TPortList ports;
  ports.AddOwnPort("COM5");
  ports.AddOwnPort("COM7");
  ports.SetSystemPorts("COM1,COM2,COM5,LPT1");
  // COM5 is both own and system, so it is dropped; COM7 is own only and never appears.
  EXPECT_EQ(ports.SystemPorts(), (std::vector<std::string>{"COM1", "COM2", "LPT1"}));
  EXPECT_TRUE(ports.IsSystemPort("COM2"));
  EXPECT_FALSE(ports.IsSystemPort("COM5"));
  // Matching is case sensitive.
  EXPECT_FALSE(ports.IsSystemPort("com2"));
}

TEST(PortListTest, SplitsAtEveryComma) {
  struct Case {
    std::string_view text;
    std::vector<std::string> ports;
  };
  // Empty text gives no ports and a trailing comma adds nothing, but inner and leading empty
  // fields stay as empty names; an embedded NUL ends the list.
  const Case cases[] = {
      {"", {}},
      {"COM1,", {"COM1"}},
      {"COM1,,LPT1", {"COM1", "", "LPT1"}},
      {",COM3", {"", "COM3"}},
      {std::string_view("COM1\0COM2", 9), {"COM1"}},
  };
  for (const Case& c : cases) {
    TPortList ports;
    ports.SetSystemPorts(c.text);
    EXPECT_EQ(ports.SystemPorts(), c.ports) << c.text;
  }
}

TEST(PortListTest, OnlyTheFirstOfTwoEqualSystemPortsGivesWayToAnOwnPort) {
  TPortList ports;
  ports.AddOwnPort("COM3");
  ports.SetSystemPorts("COM3,COM3");
  // Only one of the two COM3 entries is removed, so COM3 is still a system port.
  EXPECT_TRUE(ports.IsSystemPort("COM3"));
  ports.SetSystemPorts("COM3");  // own ports are applied once
  // The second call adds to the list rather than replacing it, and its COM3 is not removed,
  // leaving two entries.
  EXPECT_EQ(ports.SystemPorts().size(), 2u);
}

class PortOfferTest : public ::testing::Test {
 protected:
  // Own COM3 and remote COM4 and LPT3 are used by the program; COM1, COM2 and LPT1 belong to the
  // system.
  PortOfferTest() {
    own_grid_.SetColCount(3);
    own_grid_.SetRowCount(2);
    own_grid_.SetCell(0, 1, "COM3");
    own_grid_.SetCell(1, 1, "Slave COM Port");
    TvCOMInfo remote;
    remote.PORTNAME = "COM4";
    remote.ServiceName = "Serial Port";
    remote_.AddRemoteService(remote);
    remote.PORTNAME = "LPT3";
    remote.ServiceName = "Drucker";
    remote_.AddRemoteService(remote);
    ports_.SetSystemPorts("COM1,COM2,LPT1");
  }

  StringGrid own_grid_;
  Button own_button_;
  TServices own_{own_grid_, own_button_, 1000};
  StringGrid remote_grid_;
  Button uninstall_;
  Button properties_;
  TRemoteServices remote_{remote_grid_, uninstall_, properties_, 1000};
  TPortList ports_;
};

TEST_F(PortOfferTest, ComOfferAnnotatesThePortsTheProgramUses) {
  // System ports are left out, so the COM offer runs from COM3 to COM30, 28 entries, with used
  // ports labelled by their service name.
  const std::vector<std::string> offer = BuildPortOffer(ports_, false, false, &own_, remote_);
  ASSERT_EQ(offer.size(), 28u);  // COM3 … COM30
  EXPECT_EQ(offer[0], "COM3 (lokal: Slave COM Port)");
  EXPECT_EQ(offer[1], "COM4 (fremd: Serial Port)");
  EXPECT_EQ(offer[2], "COM5");
  EXPECT_EQ(offer.back(), "COM30");
}

TEST_F(PortOfferTest, LptOfferEndsAtNineOnWindows9xAndNeverSaysLokal) {
  struct Case {
    bool is_9x;
    std::size_t size;
    const char* last;
  };
  // The LPT offer starts at LPT2 and holds LPT2 to LPT9, 8 entries, on Windows 9x, and LPT2 to
  // LPT30, 29 entries, otherwise.
  for (const Case c : {Case{true, 8, "LPT9"}, Case{false, 29, "LPT30"}}) {
    const std::vector<std::string> offer = BuildPortOffer(ports_, true, c.is_9x, &own_, remote_);
    ASSERT_EQ(offer.size(), c.size);
    EXPECT_EQ(offer.front(), "LPT2");
    EXPECT_EQ(offer[1], "LPT3 (fremd: Drucker)");
    EXPECT_EQ(offer.back(), c.last);
  }
}

TEST_F(PortOfferTest, WithoutAnOwnServicesTableOnlyRemoteServicesAreNamed) {
  // Without an own table, COM3 is offered unlabelled.
  const std::vector<std::string> offer = BuildPortOffer(ports_, false, false, nullptr, remote_);
  EXPECT_EQ(offer[0], "COM3");
  EXPECT_EQ(offer[1], "COM4 (fremd: Serial Port)");
}

}  // namespace
}  // namespace vornik
