/*
 * Tests RecordFromPort, which turns a stored port record into an SDP record. The record type is
 * chosen from the UUID, while address, PSM and names are copied across with handle 1 and an empty
 * description. An HCRP record carries the port's three HCRP PSMs so that SameRecord can match a
 * discovered service against it, and RFCOMM and OBEX records keep the SCN.
 */
#include "portrecord/record_from_port.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

// Every field gets a distinct value so that a copy into the wrong SDP field shows up; the three
// HCRP PSMs are the values the matching test looks for.
TvCOMInfo Port(const Uuid& uuid) {
  TvCOMInfo port;
  port.UUID = uuid;
  port.BD_ADDR = {1, 2, 3, 4, 5, 6};
  port.PSM = 3;
  port.PSM_Data = 0x1001;
  port.PSM_Control = 0x1003;
  port.PSM_Notification = 0x1005;
  port.SCN = 7;
  port.ServiceName = "Drucker";
  port.ProviderName = "Mirel";
  return port;
}

TEST(RecordFromPortTest, TypeFollowsTheUuid) {
  // The 16-bit UUIDs 0x1125 to 0x1127 give HCRP; 0x1101 to 0x1103 and the own printer UUID give
  // RFCOMM; 0x1105 gives OBEX push; anything else, the own ID UUID included, gives unknown.
  const struct {
    Uuid uuid;
    std::uint8_t type;
  } cases[] = {
      {UuidFrom16(0x1125), kSdpTypeHcrp},    {UuidFrom16(0x1126), kSdpTypeHcrp},
      {UuidFrom16(0x1127), kSdpTypeHcrp},    {OwnPrinterServiceUUID, kSdpTypeRfcomm},
      {UuidFrom16(0x1101), kSdpTypeRfcomm},  {UuidFrom16(0x1102), kSdpTypeRfcomm},
      {UuidFrom16(0x1103), kSdpTypeRfcomm},  {UuidFrom16(0x1105), kSdpTypeObexPush},
      {UuidFrom16(0x1108), kSdpTypeUnknown}, {OwnIdServiceUUID, kSdpTypeUnknown},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<SDPRecord> record = RecordFromPort(Port(c.uuid));
    EXPECT_EQ(record->type, c.type);
    EXPECT_EQ(record->handle, 1u);
    EXPECT_EQ(record->uuid, c.uuid);
    EXPECT_EQ(record->address, (BD_ADDR{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(record->psm, 3);
    EXPECT_EQ(record->service_name, "Drucker");
    EXPECT_EQ(record->provider_name, "Mirel");
    EXPECT_EQ(record->service_description, "");
  }
}

// A discovered HCRP service is recognised as the one the port was installed for.
TEST(RecordFromPortTest, HcrpRecordMatchesTheDiscoveredService) {
  const std::unique_ptr<SDPRecord> stored = RecordFromPort(Port(UuidFrom16(0x1126)));
  SDPRecord found;
  found.type = kSdpTypeHcrp;
  found.hcrp_data_psm = 0x1001;
  found.hcrp_control_psm = 0x1003;
  found.hcrp_notification_psm = 0x1005;
  EXPECT_TRUE(SameRecord(*stored, found));
  // Changing only the notification PSM breaks the match, so that PSM takes part in the comparison.
  found.hcrp_notification_psm = 0x1007;
  EXPECT_FALSE(SameRecord(*stored, found));
}

TEST(RecordFromPortTest, RfcommAndObexKeepTheScn) {
  EXPECT_EQ(RecordFromPort(Port(UuidFrom16(0x1101)))->scn, 7);
  const std::unique_ptr<SDPRecord> obex = RecordFromPort(Port(UuidFrom16(0x1105)));
  EXPECT_EQ(obex->scn, 7);
  // An OBEX record starts with no supported formats.
  EXPECT_EQ(obex->supported_formats, 0u);
  // An unknown type leaves the SCN at 0 even though the port record has 7.
  EXPECT_EQ(RecordFromPort(Port(UuidFrom16(0x1108)))->scn, 0);
}

}  // namespace
}  // namespace vornik
