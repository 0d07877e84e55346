// The driver's reading of the port records, from .reg files written after the record layout of
// both Windows families (not by the program's writer).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "driver/registry_port_records.h"
#include "platform/temp_root.h"
#include "vornik_reg/reg_file.h"

namespace vornik::driver {
namespace {

using ::testing::ElementsAre;

// Keeps the reader's order, so ElementsAre below checks the order as well as the names.
std::vector<std::string> Ports(const std::vector<PortRecord>& records) {
  std::vector<std::string> ports;
  for (const PortRecord& record : records) ports.push_back(record.port.Text());
  return ports;
}

// Returns the values of the first record with this port text. A port that was not read adds a
// nonfatal failure and returns a static default-built value, so the expectations that follow still
// run against defaults instead of stopping the test.
const PortRecordValues& Of(const std::vector<PortRecord>& records, std::string_view port) {
  for (const PortRecord& record : records) {
    if (record.port.Text() == port) return record.info;
  }
  static const PortRecordValues kNone;
  ADD_FAILURE() << port << " was not read";
  return kNone;
}

class PortRecordFixtureTest : public ::testing::Test {
 protected:
  // Reads the fixture as raw bytes, decodes them to text, parses that text into edits, applies the
  // edits to this test's registry and then reads the records for the given family. Each step
  // reports its failure but carries on with an empty value, so a broken fixture shows up as
  // missing ports.
  std::vector<PortRecord> ReadFixture(std::string_view file, bool nt) {
    std::ifstream in(std::string(DRIVER_FIXTURES) + "/" + std::string(file), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::optional<std::string> text = DecodeRegFile(bytes.str());
    EXPECT_TRUE(text) << file;
    RegFileError error;
    const std::optional<std::vector<RegEdit>> edits = ParseRegFile(text.value_or(""), &error);
    EXPECT_TRUE(edits) << file << ":" << error.line << ": " << error.message;
    EXPECT_EQ(registry_.Apply(edits.value_or(std::vector<RegEdit>{})), kErrorSuccess);
    // A failed read becomes an empty list here, which the port checks then report.
    return RegistryPortRecords(registry_, nt).ReadPortRecords().value_or(std::vector<PortRecord>{});
  }

  TempRoot root_;
  Registry registry_{root_.path(), RegText::kUtf8};
};

constexpr BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};

TEST_F(PortRecordFixtureTest, NtRecordsAreReadByKeyNumberWithoutTheChannel) {
  const std::vector<PortRecord> records = ReadFixture("records_nt.reg", true);
  // Exactly these three ports, in this order.
  EXPECT_THAT(Ports(records), ElementsAre("COM13", "COM5", "LPT2"));

  const PortRecordValues& client = Of(records, "COM5");
  EXPECT_EQ(client.BD_ADDR, kPhone);  // stored most significant byte first
  EXPECT_EQ(client.PSM, 3);
  EXPECT_EQ(client.SCN, 2);
  EXPECT_EQ(client.UUID, UuidFrom16(0x1101));
  EXPECT_EQ(client.Security, 1u);
  EXPECT_FALSE(client.LocalService);
  EXPECT_EQ(client.ServiceName, "Serial Port");  // from FRIENDLYNAME on NT

  const PortRecordValues& printer = Of(records, "LPT2");
  EXPECT_TRUE(IsHcrpService(printer.UUID));
  EXPECT_EQ(printer.PSM_Data, 0x1001);
  EXPECT_EQ(printer.PSM_Control, 0x1003);
  EXPECT_EQ(printer.PSM_Notification, 0x1005);
  EXPECT_EQ(printer.ServiceName, "Drucken");

  // A bad value inside the PSM group ends the group, not the record.
  const PortRecordValues& partial = Of(records, "COM13");
  EXPECT_EQ(partial.PSM, 0x1007);
  EXPECT_EQ(partial.PSM_Data, 0x1001);
  // PSM and PSM_Data were read before the group ended, so PSM_Notification keeps its default of
  // zero.
  EXPECT_EQ(partial.PSM_Notification, 0);
  EXPECT_EQ(partial.ServiceName, "ID an COM13");  // no " auf ": the whole text
}

TEST_F(PortRecordFixtureTest, OwnServiceOnNtIsMarkedByItsLocalServiceValue) {
  const std::vector<PortRecord> records = ReadFixture("own_service_com8_nt.reg", true);
  ASSERT_THAT(Ports(records), ElementsAre("COM8"));
  // On NT the record is marked as the program's own service by its LocalService value, not by its
  // address.
  EXPECT_TRUE(records[0].info.LocalService);
  EXPECT_EQ(records[0].info.SCN, 4);
  EXPECT_EQ(records[0].info.ServiceName, "Messdaten");
}

TEST_F(PortRecordFixtureTest, Win9xRecordsAreFoundByPortNameAndTheFirstOfANameWins) {
  const std::vector<PortRecord> records = ReadFixture("records_9x.reg", false);
  // Each name comes back once, matched by port name on this family.
  EXPECT_THAT(Ports(records), ElementsAre("COM6", "COM7"));

  const PortRecordValues& own = Of(records, "COM6");
  EXPECT_TRUE(own.LocalService);  // six FF bytes as the address
  EXPECT_EQ(own.SCN, 4);
  EXPECT_EQ(own.ServiceName, "Messdaten");  // ServiceName first on 9x

  const PortRecordValues& client = Of(records, "COM7");
  EXPECT_EQ(client.BD_ADDR, kPhone);
  EXPECT_EQ(client.ServiceName, "DUN");  // an empty ServiceName falls back to FRIENDLYNAME
}

}  // namespace
}  // namespace vornik::driver
