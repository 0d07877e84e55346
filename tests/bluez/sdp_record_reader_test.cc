/*
 * Checks ReadServiceRecords, which turns an SDP data element holding a device's attribute lists
 * into driver ServiceRecords. Read first parses the raw bytes with ParseDataElement and gives
 * nullopt when either step fails. Well-formed lists yield one record per inner sequence. An
 * attribute of the wrong form is skipped while the rest of its record is kept. A fault in the list
 * structure itself refuses the whole answer.
 */
#include "bluez/sdp_record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bluez/device_records.h"

namespace vornik::bluez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the 16-bit value into bytes 2 and 3 of the base UUID; 0x1101 gives uuid[2] = 0x11 and
// uuid[3] = 0x01.
driver::Uuid Uuid16(std::uint16_t value) {
  driver::Uuid uuid = driver::kBluetoothBaseUuid;
  uuid[2] = static_cast<std::uint8_t>(value >> 8);
  uuid[3] = static_cast<std::uint8_t>(value);
  return uuid;
}

std::optional<std::vector<driver::ServiceRecord>> Read(const Bytes& bytes) {
  const std::optional<DataElement> lists = ParseDataElement(bytes);
  if (!lists) return std::nullopt;
  return ReadServiceRecords(*lists);
}

TEST(SdpRecordReaderTest, ReadsEachKindOfRecord) {
  const auto records = Read(FiveDeviceRecords());
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 5u);

  const driver::ServiceRecord& gps = (*records)[0];
  EXPECT_EQ(gps.handle, 0x00010000u);
  EXPECT_EQ(gps.uuid, Uuid16(0x1101));
  EXPECT_EQ(gps.type, driver::kServiceTypeRfcomm);
  EXPECT_EQ(gps.scn, 2);
  EXPECT_EQ(gps.psm, 0x0003);  // RFCOMM's own PSM, as the descriptor list gives none
  EXPECT_EQ(gps.name, "GPS Serial");
  EXPECT_EQ(gps.description, "");
  EXPECT_EQ(gps.provider, "");

  const driver::ServiceRecord& push = (*records)[1];
  EXPECT_EQ(push.handle, 0x00010001u);
  EXPECT_EQ(push.type, driver::kServiceTypeObexPush);
  EXPECT_EQ(push.scn, 9);
  EXPECT_EQ(push.formats, 0x01u | 0x02u | 0x20u);
  EXPECT_EQ(push.name, "Bl\xC3\xA4tter");  // ISO 8859-1 turned into UTF-8

  const driver::ServiceRecord& printer = (*records)[2];
  EXPECT_EQ(printer.uuid, Uuid16(0x1126));
  EXPECT_EQ(printer.type, driver::kServiceTypeHcrp);
  // The HCRP record keeps its three channels in data_psm, control_psm and notification_psm, while
  // psm stays 0.
  EXPECT_EQ(printer.psm, 0);
  EXPECT_EQ(printer.data_psm, 0x1001);
  EXPECT_EQ(printer.control_psm, 0x1003);
  EXPECT_EQ(printer.notification_psm, 0x1005);
  EXPECT_EQ(printer.name, "Druck");
  EXPECT_EQ(printer.provider, "HP");

  const driver::ServiceRecord& keyboard = (*records)[3];
  EXPECT_EQ(keyboard.type, driver::kServiceTypeUnknown);
  // A record with an L2CAP channel and no RFCOMM channel keeps its PSM, with scn 0 and an unknown
  // type.
  EXPECT_EQ(keyboard.psm, 0x0011);
  EXPECT_EQ(keyboard.scn, 0);

  const driver::ServiceRecord& own = (*records)[4];
  EXPECT_EQ(own.uuid, driver::kOwnPrinterServiceUuid);
  EXPECT_EQ(own.type, driver::kServiceTypeRfcomm);
  EXPECT_EQ(own.scn, 5);
  EXPECT_EQ(own.name, "");
  EXPECT_EQ(own.description, "LPT-GW");
}

// The attribute lists of one record.
Bytes OneRecord(const Bytes& record) {
  // The record must already start with its own sequence header. The outer 0x35 header has a
  // one-byte length, so the record may hold at most 255 bytes. A 37-byte record (0x35 0x23 and 35
  // content bytes) becomes 39 bytes starting 0x35 0x25.
  Bytes lists(record.size() + 2);
  lists[0] = 0x35;
  lists[1] = static_cast<std::uint8_t>(record.size());
  std::copy(record.begin(), record.end(), lists.begin() + 2);
  return lists;
}

TEST(SdpRecordReaderTest, ADeviceWithoutRecordsHasNone) {
  const auto records = Read({0x35, 0x00});
  ASSERT_TRUE(records.has_value());
  EXPECT_TRUE(records->empty());
}

TEST(SdpRecordReaderTest, AttributesOfAnUnexpectedFormAreLeftOut) {
  // The 0x23 content bytes are 6 + 5 + 12 + 5 + 7 = 35, each attribute being a 16-bit id (0x09)
  // followed by its value.
  const Bytes record = Join({
      {0x35, 0x23},
      {0x09, 0x00, 0x00, 0x25, 0x01, 'x'},              // handle as a text
      {0x09, 0x00, 0x01, 0x08, 0x01},                   // classes as a number
      {0x09, 0x00, 0x04, 0x35, 0x07,                    // RFCOMM whose channel is a text
       0x35, 0x05, 0x19, 0x00, 0x03, 0x25, 0x00},
      {0x09, 0x01, 0x00, 0x08, 0x07},                   // name as a number
      {0x09, 0x01, 0x01, 0x25, 0x02, 'o', 'k'},         // description as it should be
  });
  const auto records = Read(OneRecord(record));
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  // Each mistyped attribute leaves its field at the default, while the record itself is still
  // read.
  EXPECT_EQ((*records)[0].handle, 0u);
  EXPECT_EQ((*records)[0].uuid, driver::Uuid{});
  EXPECT_EQ((*records)[0].type, driver::kServiceTypeUnknown);
  EXPECT_EQ((*records)[0].name, "");
  EXPECT_EQ((*records)[0].description, "ok");
}

TEST(SdpRecordReaderTest, TakesTheFirstStackOfAnAlternative) {
  // 0x3D opens an alternative of 0x15 = 21 bytes, holding stacks of 7 and 14 bytes.
  const Bytes record = Join({
      {0x35, 0x22},
      {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01},
      {0x09, 0x00, 0x04, 0x3D, 0x15},                   // an alternative of two stacks:
      {0x35, 0x05, 0x35, 0x03, 0x19, 0x01, 0x00},       //   L2CAP alone
      {0x35, 0x0C, 0x35, 0x03, 0x19, 0x01, 0x00,        //   L2CAP and RFCOMM channel 4
       0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x04},
  });
  const auto records = Read(OneRecord(record));
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  // Only the first stack counts, and it has no RFCOMM, so the type stays unknown and no channel is
  // found.
  EXPECT_EQ((*records)[0].type, driver::kServiceTypeUnknown);
  EXPECT_EQ((*records)[0].scn, 0);
}

struct NotAttributeLists {
  const char* name;
  Bytes bytes;
};

class NotAttributeListsTest : public testing::TestWithParam<NotAttributeLists> {};

TEST_P(NotAttributeListsTest, RefusesTheWholeAnswer) {
  EXPECT_FALSE(Read(GetParam().bytes).has_value());
}

// The outer element, a record, an attribute id or its value is of the wrong form or missing, and
// any one of these refuses everything.
INSTANTIATE_TEST_SUITE_P(
    Structures, NotAttributeListsTest,
    testing::Values(NotAttributeLists{"NotASequence", {0x08, 0x00}},
                    NotAttributeLists{"RecordNotASequence", {0x35, 0x02, 0x08, 0x00}},
                    NotAttributeLists{"IdWithoutValue", {0x35, 0x05, 0x35, 0x03, 0x09, 0x00, 0x00}},
                    NotAttributeLists{"IdOf8Bits",
                                      {0x35, 0x06, 0x35, 0x04, 0x08, 0x00, 0x08, 0x00}},
                    NotAttributeLists{"IdAsText",
                                      {0x35, 0x08, 0x35, 0x06, 0x25, 0x02, 'i', 'd', 0x08, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik::bluez
