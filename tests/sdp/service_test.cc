/*
 * Tests SDP record comparison, the TService list entry and the check for unknown services.
 * SameRecord is checked in both argument orders against records built by Record, which sets only
 * type, channel and the three HCRP PSMs. The TService cases use entries made from Named records.
 * One case attaches a tree node to watch the port name appear in its text and vanish from it.
 */
#include "sdp/service.h"

#include <gtest/gtest.h>

#include "ui/tree_view.h"

namespace vornik {
namespace {

// Leaving every other field at its default keeps each case down to what SameRecord compares: the
// type with its RFCOMM channel or its three HCRP PSMs.
SDPRecord Record(std::uint8_t type, std::uint8_t scn = 0, std::uint16_t data = 0,
                 std::uint16_t control = 0, std::uint16_t notification = 0) {
  SDPRecord record;
  record.type = type;
  record.scn = scn;
  record.hcrp_data_psm = data;
  record.hcrp_control_psm = control;
  record.hcrp_notification_psm = notification;
  return record;
}

TEST(SameRecordTest, ComparesByTypeAndItsChannel) {
  SDPRecord serial = Record(kSdpTypeRfcomm, 3);
  serial.uuid = UuidFrom16(0x1101);
  SDPRecord lan = Record(kSdpTypeRfcomm, 3);
  lan.uuid = UuidFrom16(0x1102);
  lan.address = {1, 2, 3, 4, 5, 6};
  const struct {
    SDPRecord first;
    SDPRecord second;
    bool same;
  } cases[] = {
      {serial, lan, true},  // UUID and address are not compared
      {Record(kSdpTypeRfcomm, 3), Record(kSdpTypeRfcomm, 4), false},
      {Record(kSdpTypeRfcomm, 3), Record(kSdpTypeObexPush, 3), false},
      {Record(kSdpTypeObexPush, 5), Record(kSdpTypeObexPush, 5), true},
      {Record(kSdpTypeHcrp, 0, 1, 2, 3), Record(kSdpTypeHcrp, 0, 1, 2, 3), true},
      {Record(kSdpTypeHcrp, 0, 1, 2, 3), Record(kSdpTypeHcrp, 0, 1, 2, 4), false},
      {Record(kSdpTypeScn, 3), Record(kSdpTypeScn, 3), false},
      {Record(kSdpTypeUnknown), Record(kSdpTypeUnknown), false},
  };
  // Each pair is compared both ways, so SameRecord must give the same answer in either order. The
  // kSdpTypeScn and kSdpTypeUnknown rows show that two identical records of those types still
  // count as different.
  for (const auto& c : cases) {
    EXPECT_EQ(SameRecord(c.first, c.second), c.same);
    EXPECT_EQ(SameRecord(c.second, c.first), c.same);
  }
}

std::unique_ptr<SDPRecord> Named(std::string name, const Uuid& uuid = UuidFrom16(0x1101)) {
  auto record = std::make_unique<SDPRecord>();
  record->service_name = std::move(name);
  record->uuid = uuid;
  return record;
}

TEST(ServiceTest, NewEntryIsKnownUnstampedAndNotInstalled) {
  const TService service;
  EXPECT_TRUE(service.KnownType());
  EXPECT_EQ(service.TimeStamp(), 0);
  EXPECT_FALSE(service.IsInstalled());
  EXPECT_EQ(service.Node(), nullptr);
  EXPECT_EQ(service.Record(), nullptr);
}

TEST(ServiceTest, PortNameShowsInTheNodeText) {
  TreeView tree;
  TreeNode& node = tree.Add("");
  TService service(Named("Serial Port"));
  service.SetNode(&node);
  service.SetPortName("COM5");
  EXPECT_TRUE(service.IsInstalled());
  EXPECT_EQ(node.Text(), "Serial Port (COM5)");
  // Clearing the port name ends the installed state and strips the bracketed suffix, so
  // IsInstalled follows the port name.
  service.ClearServicePortName();
  EXPECT_FALSE(service.IsInstalled());
  EXPECT_EQ(node.Text(), "Serial Port");
}

TEST(ServiceTest, UnknownServicesAreThoseWithoutAnAliasOrOurPrinterUuid) {
  // Byte 10 moves the UUID off the base while 0x1101 stays in bytes 2-3. Byte 0 below keeps the
  // base but makes a 32-bit alias, which still counts as known.
  Uuid vendor = UuidFrom16(0x1101);
  vendor[10] = 0x12;
  Uuid alias32 = UuidFrom16(0x1101);
  alias32[0] = 0x01;
  const struct {
    Uuid uuid;
    bool unknown;
  } cases[] = {
      {UuidFrom16(0x1101), false}, {alias32, false}, {OwnPrinterServiceUUID, false},
      {OwnIdServiceUUID, true},    {vendor, true},
  };
  for (const auto& c : cases) {
    const TService service(Named("x", c.uuid));
    EXPECT_EQ(IsUnknownService(service), c.unknown);
  }
}

}  // namespace
}  // namespace vornik
