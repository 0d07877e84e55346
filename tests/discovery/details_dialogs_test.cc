/*
 * Checks the two details dialogs against a device or service given to their constructors. For the
 * device dialog it checks the captions, the formatted address, the class bytes and the decoded
 * class names. For the service dialog it checks the fields that change with the SDP record type.
 * It also checks the free helpers for format names, PSM text and day-count dates. Each test builds
 * its input by hand or with Found, constructs the dialog and reads the controls back, except the
 * OK test, which puts the dialog in its modal state first.
 */
#include <gtest/gtest.h>

#include "discovery/date_time.h"
#include "discovery/device_details.h"
#include "discovery/discovery_fakes.h"
#include "discovery/service_details.h"
#include "platform/codepage.h"

namespace vornik {
namespace {

TEST(DeviceDetailsTest, LaptopShowsItsDecodedClass) {
  TDeviceInfo device = Found(0x56, {0x0C, 0x01, 0x12});
  device.address = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};
  device.name = "Notebook Anna";
  const TFDevDetails dialog(device);
  EXPECT_EQ(dialog.Caption(), Ansi("Geräte Details"));
  EXPECT_EQ(dialog.EName.Text(), "Notebook Anna");
  EXPECT_TRUE(dialog.EName.GetFont().bold);
  // The address is stored with index 0 shown last, so {0x56,...,0xAB} reads back as
  // AB-CD-EF-12-34-56, and the class bytes {0x0C,0x01,0x12} print in the same reversed order as
  // 12-01-0C.
  EXPECT_EQ(dialog.EBD_ADDR.Text(), "AB-CD-EF-12-34-56");
  EXPECT_EQ(dialog.ECoD.Text(), "12-01-0C");
  EXPECT_EQ(dialog.EMajorDC.Text(), "Computer");
  EXPECT_EQ(dialog.EMinorDC.Text(), "Laptop");
  // Service class names are joined with a comma and a space, with no trailing separator.
  EXPECT_EQ(dialog.EServiceClass.Text(), "Networking, Object Transfer");
  EXPECT_EQ(dialog.Label1.Caption(), "Bluetooth Adresse");
  EXPECT_EQ(dialog.LCoD.Caption(), Ansi("Geräteklasse"));
  EXPECT_EQ(dialog.GBServiceInfo.Caption(), "Type ...");
  EXPECT_EQ(dialog.BOK.Caption(), "OK");
  EXPECT_TRUE(dialog.EServiceClass.ReadOnly());
}

TEST(DeviceDetailsTest, DeviceKnownOnlyByAConnection) {
  // An all-zero class is what a device known only through a connection carries; it still decodes
  // to the fallback major and minor names and leaves the service class text empty.
  TDeviceInfo device = Found(1, {0, 0, 0});
  const TFDevDetails dialog(device);
  EXPECT_EQ(dialog.EName.Text(), "");
  EXPECT_EQ(dialog.ECoD.Text(), "00-00-00");
  EXPECT_EQ(dialog.EMajorDC.Text(), "Miscelanious");
  EXPECT_EQ(dialog.EMinorDC.Text(), "Unclassified");
  EXPECT_EQ(dialog.EServiceClass.Text(), "");
}

TEST(DeviceDetailsTest, OkEndsTheDialog) {
  TFDevDetails dialog(Found(1));
  // The dialog enters its modal state before the click, so the OK button has a running modal loop
  // whose result it can set.
  dialog.BeginModal();
  dialog.BOK.Click();
  EXPECT_EQ(dialog.ModalResult(), static_cast<int>(MsgResult::kOk));
}

// One row of the type table: the record type and PSM fed in, then the captions and texts that the
// PSM and SCN fields and the format box must show.
struct ServiceCase {
  const char* name;
  std::uint8_t type;
  std::uint16_t psm;
  std::string_view psm_caption;
  std::string_view psm_text;
  std::string_view scn_caption;
  std::string_view scn_text;
  bool formats_visible;
};

class ServiceDetailsTypeTest : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceDetailsTypeTest, FieldsFollowTheType) {
  const ServiceCase& c = GetParam();
  // The SCN, both HCRP PSMs and the formats are equal in every row, so only type and PSM decide
  // the output; e.g. type 1 shows PSM 3 as 0x0003 and SCN 5, while type 2 relabels both fields and
  // shows the HCRP PSMs instead.
  auto record = std::make_unique<SDPRecord>();
  record->type = c.type;
  record->psm = c.psm;
  record->scn = 5;
  record->hcrp_data_psm = 0x1001;
  record->hcrp_control_psm = 0x10AB;
  // Formats 0x03 sets the two lowest bits, which the visible format box lists as the two vCard
  // names, each followed by two spaces.
  record->supported_formats = 0x03;
  const TService service(std::move(record));
  const TFServiceDetails dialog(service);
  EXPECT_EQ(dialog.Label6.Caption(), c.psm_caption);
  EXPECT_EQ(dialog.EPSM.Text(), c.psm_text);
  EXPECT_EQ(dialog.Label5.Caption(), c.scn_caption);
  EXPECT_EQ(dialog.ESCN.Text(), c.scn_text);
  EXPECT_EQ(dialog.EObjPushFormats.Visible(), c.formats_visible);
  EXPECT_EQ(dialog.EObjPushFormats.Text(), c.formats_visible ? "vCard 2.1  vCard 3.0  " : "");
}

constexpr std::string_view kPsm = "PSM (Protocol Service Multiplexer):";
constexpr std::string_view kScn = "SCN (Server Channel No.):";

// The lambda turns each row's name into the test name. Type 4 shows neither PSM nor SCN although
// both are set, an unknown type with PSM 0 shows an empty PSM, and type 9 falls back to the
// unknown-type display.
INSTANTIATE_TEST_SUITE_P(
    Types, ServiceDetailsTypeTest,
    ::testing::Values(ServiceCase{"UnknownWithPsm", 0, 0x0019, kPsm, "0x0019", kScn, "", false},
                      ServiceCase{"UnknownWithoutPsm", 0, 0, kPsm, "", kScn, "", false},
                      ServiceCase{"Rfcomm", 1, 3, kPsm, "0x0003", kScn, "5", false},
                      ServiceCase{"Hcrp", 2, 0, "HCRP Data PSM:", "0x1001",
                                  "HCRP Control PSM:", "0x10AB", false},
                      ServiceCase{"ObexPush", 3, 3, kPsm, "0x0003", kScn, "5", true},
                      ServiceCase{"FurtherScnType", 4, 3, kPsm, "", kScn, "", false},
                      ServiceCase{"TypeAboveFour", 9, 0x0019, kPsm, "0x0019", kScn, "", false}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

TEST(ServiceDetailsTest, TextsUuidAndTimeStamp) {
  auto record = std::make_unique<SDPRecord>();
  record->service_name = "Serial Port";
  record->service_description = "COM";
  record->provider_name = "Nokia";
  record->uuid = UuidFrom16(0x1101);
  TService service(std::move(record));
  // The time stamp belongs to the service, not the record, and is shown day first with two-digit
  // fields and seconds.
  service.SetTimeStamp(ToDateTime({2026, 12, 15, 7, 30, 5}));
  const TFServiceDetails dialog(service);
  EXPECT_EQ(dialog.Caption(), "Dienst Details");
  EXPECT_EQ(dialog.ESN.Text(), "Serial Port");
  EXPECT_EQ(dialog.ESD.Text(), "COM");
  EXPECT_EQ(dialog.EPN.Text(), "Nokia");
  EXPECT_EQ(dialog.ETimeStamp.Text(), "15.12.2026 07:30:05");
  // The UUID is shown as 16 bytes, each as two hex digits followed by a space, so the text ends in
  // a space.
  EXPECT_EQ(dialog.EUUID.Text(), "00 00 11 01 00 00 10 00 80 00 00 80 5F 9B 34 FB ");
  EXPECT_EQ(dialog.EUUID.Hint(), "Universally Unique Identifier");
  EXPECT_EQ(dialog.GBDetails.Caption(), "Details");
  EXPECT_TRUE(dialog.ESN.ReadOnly());
  EXPECT_EQ(dialog.ESN.GetColor(), ControlColor::kMenu);
}

// Each set bit adds a name and two spaces, but vMessage, the name of bit 5, adds none; bits from 6
// up add nothing, so 0x120 gives only vMessage and 0x40 an empty text. PsmText pads to four hex
// digits: 0xABC becomes 0x0ABC.
TEST(ServiceDetailsTest, FormatNames) {
  EXPECT_EQ(ObjectPushFormatsText(0x3F),
            "vCard 2.1  vCard 3.0  vCal 1.0  iCal 2.0  vNote  vMessage");
  EXPECT_EQ(ObjectPushFormatsText(0x120), "vMessage");
  EXPECT_EQ(ObjectPushFormatsText(0x40), "");
  EXPECT_EQ(PsmText(0xABC), "0x0ABC");
}

// Day 0.0 is midnight at the epoch and the fraction is the time of day, so noon two days later is
// 2.5. The loop also round-trips a leap day and a moment before the epoch, which gets a negative
// day count.
TEST(DateTimeTest, DayCountsRoundTrip) {
  EXPECT_EQ(ToDateTime({1899, 12, 30, 0, 0, 0}), 0.0);
  EXPECT_EQ(ToDateTime({1900, 1, 1, 12, 0, 0}), 2.5);
  EXPECT_EQ(FromDateTime(0.0), (LocalDateTime{1899, 12, 30, 0, 0, 0}));
  for (const LocalDateTime& when :
       {LocalDateTime{2026, 12, 15, 7, 30, 5}, LocalDateTime{2000, 2, 29, 23, 59, 59},
        LocalDateTime{1899, 12, 29, 6, 0, 0}}) {
    EXPECT_EQ(FromDateTime(ToDateTime(when)), when);
  }
}

}  // namespace
}  // namespace vornik
