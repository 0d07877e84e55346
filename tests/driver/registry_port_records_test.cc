/*
 * Checks that the driver's RegistryPortRecords reads the port records the program's store writes,
 * for both the NT and the Win9x layout. The store writes through program_registry_, and the driver
 * reads through driver_registry_; both sit on the same temporary root. The driver keys are
 * installed first, then two records are stored and read back. A second test covers a registry with
 * no record list and one whose hive is locked.
 */
#include "driver/registry_port_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "driver/driver_installation.h"
#include "osspecific/nt_port_record_store.h"
#include "osspecific/win9x_port_record_store.h"
#include "platform/temp_root.h"
#include "sdp/uuid.h"
#include "ui/fake_ui_services.h"

namespace vornik::driver {
namespace {

// Reset comes first so that every field not set here holds its default; only the port name and the
// channel vary between records.
TvCOMInfo Record(std::string_view port, std::uint8_t scn) {
  TvCOMInfo record;
  record.Reset();
  record.PSM = 3;
  record.SCN = scn;
  record.UUID = UuidFrom16(0x1101);
  record.BD_ADDR = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
  record.ServiceName = "Serial Port";
  record.DeviceDesc = "Handy";
  record.PORTNAME = std::string(port);
  return record;
}

std::vector<std::string> Ports(const std::vector<PortRecord>& records) {
  std::vector<std::string> ports;
  for (const PortRecord& record : records) ports.push_back(record.port.Text());
  return ports;
}

class RegistryPortRecordsTest : public ::testing::TestWithParam<bool> {
 protected:
  bool nt() const { return GetParam(); }

  TempRoot root_;
  // Two views of the same root: the program's registry with its default text setting, and the
  // driver's with UTF-8.
  Registry program_registry_{root_.path()};
  Registry driver_registry_{root_.path(), RegText::kUtf8};
  FakeUiServices ui_;
};

TEST_P(RegistryPortRecordsTest, ReadsWhatTheProgramStoredAndLeavesOutTheChannel) {
  // The driver keys have to exist before the store writes any record.
  ASSERT_EQ(InstallDriverKeys(driver_registry_, nt()), kErrorSuccess);
  std::unique_ptr<PortRecordStore> store;
  if (nt()) {
    store = std::make_unique<NtPortRecordStore>(program_registry_, ui_, true);
  } else {
    store = std::make_unique<Win9xPortRecordStore>(program_registry_, ui_);
  }
  // COM5 goes on channel 2 and LPT2 on channel 4, so each record can be told apart by its SCN when
  // read back.
  for (auto [port, scn] : {std::pair{"COM5", 2}, std::pair{"LPT2", 4}}) {
    TvCOMInfo record = Record(port, static_cast<std::uint8_t>(scn));
    ASSERT_TRUE(store->InstallService(record, true)) << port;
  }
  // The program lists the same records; its count relies on the channel's record being there.
  EXPECT_EQ(store->GetAllInstallInfo().size(), 2u);

  RegistryPortRecords reader(driver_registry_, nt());
  const std::vector<PortRecord> records =
      reader.ReadPortRecords().value_or(std::vector<PortRecord>{});
  // The order is not checked here; only the set of ports read.
  EXPECT_THAT(Ports(records), ::testing::UnorderedElementsAre("COM5", "LPT2"));
  for (const PortRecord& record : records) {
    // Every record is compared with the fixed address that Record always sets.
    EXPECT_EQ(record.info.BD_ADDR, Record("", 0).BD_ADDR);
    EXPECT_EQ(record.info.SCN, record.port.Text() == "COM5" ? 2 : 4);
    EXPECT_EQ(record.info.ServiceName, "Serial Port");
  }
}

TEST_P(RegistryPortRecordsTest, AMissingListIsNoRecordsAndAHeldHiveIsAFailure) {
  Registry registry(root_.path(), RegText::kUtf8, RegWait::kBrief);
  RegistryPortRecords reader(registry, nt());
  // With nothing stored, the reader gives an empty list rather than nullopt.
  EXPECT_THAT(reader.ReadPortRecords(), ::testing::Optional(::testing::IsEmpty()));

  sqlite3* holder = nullptr;
  // Opens the HKLM database file directly and holds it in an exclusive transaction, so the
  // brief-wait reader cannot read it and returns nullopt.
  ASSERT_EQ(sqlite3_open((root_.path() / "registry" / "HKLM.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(reader.ReadPortRecords(), std::nullopt);
  sqlite3_close_v2(holder);
}

// The name generator adds an NT or Win9x suffix to each test name, according to the flag.
INSTANTIATE_TEST_SUITE_P(Families, RegistryPortRecordsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NT" : "Win9x"; });

}  // namespace
}  // namespace vornik::driver
