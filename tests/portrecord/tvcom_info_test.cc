/*
 * Pins the defaults of TvCOMInfo and exactly what Reset clears. A new record has empty texts, no
 * local service, role switch allowed as 1 and no minimum connection duration. Reset returns every
 * other field to the defaults but keeps the port name, device description and time stamp.
 */
#include "portrecord/tvcom_info.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(TvCOMInfoTest, NewRecordHasEmptyTextsNoLocalServiceAndRoleSwitchAllowed) {
  const TvCOMInfo record;
  EXPECT_TRUE(record.ServiceName.empty());
  EXPECT_TRUE(record.DeviceDesc.empty());
  EXPECT_TRUE(record.TimeStamp.empty());
  EXPECT_TRUE(record.PORTNAME.empty());
  EXPECT_FALSE(record.LocalService);
  // Role switch is allowed by default, stored as the number 1 rather than a flag.
  EXPECT_EQ(record.AllowRoleSwitch, 1);
  EXPECT_EQ(record.MinConnectionDuration, 0u);
}

TEST(TvCOMInfoTest, ResetKeepsPortNameDeviceNameAndTimeStampOnly) {
  TvCOMInfo record;
  // Every field first gets a value other than its default, so that each field Reset clears is
  // visible in the checks below.
  record.PSM = 3;
  record.PSM_Data = 1;
  record.PSM_Control = 2;
  record.PSM_Notification = 4;
  record.SCN = 5;
  record.ID_PSM = 6;
  record.UUID[0] = 7;
  record.ServiceName = "Serial Port";
  record.ProviderName = "Nokia";
  record.ServiceDescription = "Daten";
  record.BD_ADDR = {1, 2, 3, 4, 5, 6};
  record.ClassOfDevice = {1, 2, 3};
  record.PSPMode = 1;
  record.PSRMode = 2;
  record.PSMode = 3;
  record.PType = 0xCC18;
  record.LocalService = true;
  record.Security = 3;
  record.AllowRoleSwitch = 0;
  record.DeviceDesc = "Nokia 6310";
  record.TimeStamp = "14.12.2003 09:30:15";
  record.PORTNAME = "COM5";
  record.DontSendRPN = 1;
  record.MinConnectionDuration = 3000;

  record.Reset();

  // Spelled out rather than compared with a new record, so that a wrong default shows here.
  EXPECT_EQ(record.PSM, 0);
  EXPECT_EQ(record.PSM_Data, 0);
  EXPECT_EQ(record.PSM_Control, 0);
  EXPECT_EQ(record.PSM_Notification, 0);
  EXPECT_EQ(record.SCN, 0);
  EXPECT_EQ(record.ID_PSM, 0);
  EXPECT_EQ(record.UUID, Uuid{});
  EXPECT_EQ(record.ServiceName, "");
  EXPECT_EQ(record.ProviderName, "");
  EXPECT_EQ(record.ServiceDescription, "");
  EXPECT_EQ(record.BD_ADDR, (BD_ADDR{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(record.ClassOfDevice, (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(record.PSPMode, 0);
  EXPECT_EQ(record.PSRMode, 0);
  EXPECT_EQ(record.PSMode, 0);
  EXPECT_EQ(record.PType, 0);
  EXPECT_FALSE(record.LocalService);
  EXPECT_EQ(record.Security, 0u);
  // AllowRoleSwitch goes back to 1, not 0, so Reset restores the constructor's default instead of
  // zeroing the record.
  EXPECT_EQ(record.AllowRoleSwitch, 1);
  // The three kept fields still hold what was set before Reset.
  EXPECT_EQ(record.DeviceDesc, "Nokia 6310");
  EXPECT_EQ(record.TimeStamp, "14.12.2003 09:30:15");
  EXPECT_EQ(record.PORTNAME, "COM5");
  EXPECT_EQ(record.DontSendRPN, 0);
  EXPECT_EQ(record.MinConnectionDuration, 0u);
}

}  // namespace
}  // namespace vornik
