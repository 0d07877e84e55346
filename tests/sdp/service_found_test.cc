/*
 * Tests ParseServiceFound on payloads built with ServiceFoundBuilder. Each payload has a fixed
 * head of handle, address, UUID, PSM, type and three length-prefixed texts, followed by fields
 * that depend on the type. Type 1 adds one SCN byte. Type 2 adds three HCRP PSMs and three texts
 * and zeroes the main PSM. Type 3 adds an SCN byte and a 32-bit format mask. Any truncated payload
 * yields no record, and texts are converted to ANSI through the TextConverter.
 */
#include "sdp/service_found.h"

#include <gtest/gtest.h>

#include "link/text_converter.h"
#include "platform/codepage.h"
#include "sdp/service_found_builder.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

const BD_ADDR kDevice = {0xA1, 0xC4, 0x51, 0xEE, 0x02, 0x00};

class ServiceFoundTest : public ::testing::Test {
 protected:
  FakeUiServices ui_;
  TextConverter converter_{false, ui_};
};

TEST_F(ServiceFoundTest, RfcommServiceTakesItsScn) {
  ServiceFoundBuilder payload;
  // The trailing U8(7) is the SCN byte that a type-1 record reads after its three texts.
  payload.Fixed(0x00010001, kDevice, UuidFrom16(0x1101), 3, 1, "Serial Port", "COM", "Nokia").U8(7);
  const std::optional<SDPRecord> record = ParseServiceFound(payload.Bytes(), converter_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->handle, 0x00010001u);
  EXPECT_EQ(record->address, kDevice);
  EXPECT_EQ(record->uuid, UuidFrom16(0x1101));
  EXPECT_EQ(record->psm, 3);
  EXPECT_EQ(record->type, kSdpTypeRfcomm);
  EXPECT_EQ(record->service_name, "Serial Port");
  EXPECT_EQ(record->service_description, "COM");
  EXPECT_EQ(record->provider_name, "Nokia");
  EXPECT_EQ(record->scn, 7);
}

TEST_F(ServiceFoundTest, HcrpServiceTakesItsPsmsAndTextsAndDropsTheMainPsm) {
  ServiceFoundBuilder payload;
  // The three U16 values become the data, control and notification PSMs in that order. The empty
  // middle text stays empty in hcrp_texts.
  payload.Fixed(5, kDevice, UuidFrom16(0x1126), 0x1001, 2, "Printer")
      .U16(0x1011)
      .U16(0x1013)
      .U16(0x1015)
      .Text("a")
      .Text("")
      .Text("c");
  const std::optional<SDPRecord> record = ParseServiceFound(payload.Bytes(), converter_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->type, kSdpTypeHcrp);
  EXPECT_EQ(record->psm, 0);
  EXPECT_EQ(record->hcrp_data_psm, 0x1011);
  EXPECT_EQ(record->hcrp_control_psm, 0x1013);
  EXPECT_EQ(record->hcrp_notification_psm, 0x1015);
  EXPECT_EQ(record->hcrp_texts, (std::array<std::string, 3>{"a", "", "c"}));
}

TEST_F(ServiceFoundTest, ObjectPushTakesScnAndFormats) {
  ServiceFoundBuilder payload;
  payload.Fixed(5, kDevice, UuidFrom16(0x1105), 3, 3, "OBEX").U8(9).U32(0x00000023);
  const std::optional<SDPRecord> record = ParseServiceFound(payload.Bytes(), converter_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->scn, 9);
  EXPECT_EQ(record->supported_formats, 0x23u);
}

TEST_F(ServiceFoundTest, TypesWithoutAPartKeepTheRecordAndTheTypesLowByte) {
  // 0x0107 keeps only its low byte, 7, so the high byte is ignored. None of these types reads
  // anything after the texts, so scn stays 0 and the main PSM is kept.
  for (const std::uint16_t type : {0x0000, 0x0007, 0x0107}) {
    ServiceFoundBuilder payload;
    payload.Fixed(5, kDevice, UuidFrom16(0x1108), 3, type, "Headset");
    const std::optional<SDPRecord> record = ParseServiceFound(payload.Bytes(), converter_);
    ASSERT_TRUE(record) << type;
    EXPECT_EQ(record->type, static_cast<std::uint8_t>(type));
    EXPECT_EQ(record->scn, 0);
    EXPECT_EQ(record->psm, 3);
  }
}

// The name's length 6 covers exactly its UTF-8 bytes with no NUL, so it ends at its length. The
// description's length 4 holds "ab", a NUL and "z", so it ends at the NUL. The closing U8(1) is
// the type-1 SCN.
TEST_F(ServiceFoundTest, TextsAreConvertedToAnsiAndEndAtTheirNulOrTheirLength) {
  ServiceFoundBuilder payload;
  // The name has no NUL within its length; the description carries bytes after its NUL.
  payload
      .Raw(ServiceFoundBuilder().U32(1).Raw(kDevice).Raw(UuidFrom16(0x1101)).U16(3).U16(1).Bytes())
      .U16(6)
      .Raw(std::string_view("Gr\xC3\xBC\xC3\x9F"))
      .U16(4)
      .Raw(std::string_view("ab\0z", 4))
      .Text("")
      .U8(1);
  const std::optional<SDPRecord> record = ParseServiceFound(payload.Bytes(), converter_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->service_name, Ansi("Grüß"));
  EXPECT_EQ(record->service_description, "ab");
  EXPECT_EQ(record->provider_name, "");
}

// The name is 1000 characters long. The test pins only an upper bound of 766 and that nothing but
// 'x' survives, so the exact cut length is left open.
TEST_F(ServiceFoundTest, LongTextsAreCutToTheirBuffer) {
  const std::string long_text(1000, 'x');
  ServiceFoundBuilder payload;
  payload.Fixed(1, kDevice, UuidFrom16(0x1101), 3, 1, long_text).U8(1);
  const std::optional<SDPRecord> record = ParseServiceFound(payload.Bytes(), converter_);
  ASSERT_TRUE(record);
  EXPECT_LE(record->service_name.size(), 766u);
  EXPECT_EQ(record->service_name.find_first_not_of('x'), std::string::npos);
}

// A message cut anywhere before its end yields no record at all.
TEST_F(ServiceFoundTest, EveryCutMessageYieldsNothing) {
  // Parsing every prefix from 0 up to one byte short cuts the payload inside each field, including
  // inside the texts and the trailing type fields. The full payload is checked first, so each
  // failure comes from the cut.
  ServiceFoundBuilder hcrp;
  hcrp.Fixed(5, kDevice, UuidFrom16(0x1126), 0, 2, "Printer", "d", "p")
      .U16(1)
      .U16(2)
      .U16(3)
      .Text("x")
      .Text("y")
      .Text("z");
  ServiceFoundBuilder obex;
  obex.Fixed(5, kDevice, UuidFrom16(0x1105), 3, 3, "OBEX").U8(9).U32(3);
  for (const ServiceFoundBuilder* payload : {&hcrp, &obex}) {
    const std::vector<std::uint8_t>& bytes = payload->Bytes();
    ASSERT_TRUE(ParseServiceFound(bytes, converter_));
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      EXPECT_FALSE(ParseServiceFound(std::span(bytes).first(size), converter_)) << size;
    }
  }
}

// A text length of 0xFFFF is followed by only three bytes, so the parse fails rather than reading
// past the payload.
TEST_F(ServiceFoundTest, ATextLongerThanTheMessageYieldsNothing) {
  ServiceFoundBuilder payload;
  payload
      .Raw(ServiceFoundBuilder().U32(1).Raw(kDevice).Raw(UuidFrom16(0x1101)).U16(3).U16(1).Bytes())
      .U16(0xFFFF)
      .Raw(std::string_view("abc"));
  EXPECT_FALSE(ParseServiceFound(payload.Bytes(), converter_));
}

// The address sits after the 4-byte handle, so it needs 10 bytes. A 9-byte payload is one short
// and yields nothing.
TEST_F(ServiceFoundTest, AddressIsReadOnlyFromALongEnoughPayload) {
  ServiceFoundBuilder payload;
  payload.U32(1).Raw(kDevice);
  EXPECT_EQ(ServiceFoundAddress(payload.Bytes()), kDevice);
  EXPECT_FALSE(ServiceFoundAddress(std::span(payload.Bytes()).first(9)));
}

// The address comes from offset 4, and the status from bytes 10 and 11, read big-endian: 0x01 and
// 0x02 give 0x0102. Eleven bytes are too few.
TEST(SdpCompleteTest, StatusAndAddressComeFromTheirOffsets) {
  const std::vector<std::uint8_t> payload = {0,    0,    0,    0,    0xA1, 0xC4,
                                             0x51, 0xEE, 0x02, 0x00, 0x01, 0x02};
  const std::optional<SdpCompletion> completion = ParseSdpComplete(payload);
  ASSERT_TRUE(completion);
  EXPECT_EQ(completion->address, kDevice);
  EXPECT_EQ(completion->status, 0x0102);
  EXPECT_FALSE(ParseSdpComplete(std::span(payload).first(11)));
}

// Several statuses share one text, for example 5, 257 and 260. An unknown status prints as
// upper-case hex with at least two digits: 0x3 gives "0x03", while 0xABCD keeps four digits.
TEST(SdpStatusTextTest, EveryStatusHasItsText) {
  const struct {
    std::uint16_t status;
    std::string_view utf8;
  } cases[] = {
      {0, "Das abgefragte Gerät bietet keine Dienste an."},
      {4, "Gerät nicht gefunden"},
      {34, "Gerät nicht gefunden"},
      {5, "Authentifizierung fehlgeschlagen"},
      {257, "Authentifizierung fehlgeschlagen"},
      {260, "Authentifizierung fehlgeschlagen"},
      {6, "PIN fehlt"},
      {8, "Timeout (Gegenstelle reagiert nicht)"},
      {16, "Timeout (Gegenstelle reagiert nicht)"},
      {259, "Timeout (Gegenstelle reagiert nicht)"},
      {512, "Timeout (Gegenstelle reagiert nicht)"},
      {12, "Modul aktiv, später nochmal probieren"},
      {24, "Gegenstelle hat Kopplungsversuch abgelehnt."},
      {33, "Role Switch nicht möglichremote L2CAP hat die Verbindung nicht angenommen."},
      {256, "remote L2CAP hat die Verbindung nicht angenommen."},
      {1024, "internal (Registrierungsfehler)"},
      {0x42, "unbekannter Fehler (0x42)"},
      {0x3, "unbekannter Fehler (0x03)"},
      {0xABCD, "unbekannter Fehler (0xABCD)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SdpStatusText(c.status), Ansi(c.utf8)) << c.status;
}

}  // namespace
}  // namespace vornik
