/*
 * Checks that DescribeService fills a ServiceToInstall from two sources: the device and the
 * service record being described. The device's own service list holds a separate identity record
 * whose PSM must end up as id_psm. Every value is distinct, so a field copied from the wrong
 * source fails its own check. The query time goes in as a LocalDateTime, is stored through
 * ToDateTime and must come back equal.
 */
#include "app/tree_remote_ports.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "discovery/date_time.h"
#include "sdp/uuid.h"

namespace vornik {
namespace {

// Wraps the record in a TService that owns its SDPRecord, and stamps it with the query time
// converted by ToDateTime.
std::unique_ptr<TService> ServiceOf(SDPRecord record, const LocalDateTime& queried) {
  auto service = std::make_unique<TService>(std::make_unique<SDPRecord>(std::move(record)));
  service->SetTimeStamp(ToDateTime(queried));
  return service;
}

// Every value differs from every other of its width, so a field taken from the wrong source
// shows.
TEST(DescribeServiceTest, TakesEachFieldFromTheDeviceOrTheRecordItBelongsTo) {
  TDeviceInfo device;
  device.address = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
  device.class_of_device = {0x04, 0x02, 0x5A};
  device.page_scan_repetition_mode = 1;
  device.page_scan_period_mode = 2;
  device.page_scan_mode = 3;
  device.name = "Drucker";
  SDPRecord identity;
  identity.uuid = OwnIdServiceUUID;
  identity.psm = 0x1021;
  // The identity record's PSM 0x1021 is expected as id_psm, so id_psm comes from the device's
  // service list and not from the described record.
  device.services.push_back(ServiceOf(identity, {}));

  SDPRecord record;
  record.uuid = UuidFrom16(0x1126);
  record.type = kSdpTypeHcrp;
  record.psm = 0x1001;
  record.scn = 5;
  record.hcrp_data_psm = 0x1003;
  record.hcrp_control_psm = 0x1005;
  record.hcrp_notification_psm = 0x1007;
  record.service_name = "Drucken";
  record.service_description = "Farbe";
  record.provider_name = "Teglar";
  const LocalDateTime queried{2026, 12, 15, 14, 3, 7};
  // The described service is not added to device.services; it is handed to DescribeService on its
  // own.
  const std::unique_ptr<TService> service = ServiceOf(record, queried);

  const ServiceToInstall described = DescribeService(device, *service);
  EXPECT_EQ(described.address, device.address);
  EXPECT_EQ(described.class_of_device, device.class_of_device);
  EXPECT_EQ(described.page_scan_repetition_mode, 1);
  EXPECT_EQ(described.page_scan_period_mode, 2);
  EXPECT_EQ(described.page_scan_mode, 3);
  EXPECT_EQ(described.device_name, "Drucker");
  EXPECT_EQ(described.id_psm, 0x1021);
  EXPECT_EQ(described.record_type, kSdpTypeHcrp);
  EXPECT_EQ(described.psm, 0x1001);
  EXPECT_EQ(described.scn, 5);
  EXPECT_EQ(described.psm_data, 0x1003);
  EXPECT_EQ(described.psm_control, 0x1005);
  EXPECT_EQ(described.psm_notification, 0x1007);
  EXPECT_EQ(described.uuid, UuidFrom16(0x1126));
  EXPECT_EQ(described.service_name, "Drucken");
  EXPECT_EQ(described.service_description, "Farbe");
  EXPECT_EQ(described.provider_name, "Teglar");
  // Compared as a LocalDateTime, so the time must survive the round trip through ToDateTime.
  EXPECT_EQ(described.queried, queried);
}

}  // namespace
}  // namespace vornik
